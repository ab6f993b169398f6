#pragma once
// One row of a folder tree: the expand triangle, the folder's icon and its name.
// A click on the triangle goes to the dialog that owns the tree, which decides to
// expand, collapse or load, and sets the model's state and the triangle itself.

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <memory>

class CLXDriveModel;
class CLXOutlineCellView;
class CLXOutlineTriangleView;

class CLXOutlineCellDelegate {
public:
    virtual ~CLXOutlineCellDelegate() = default;
    virtual void changeDriveState(const std::shared_ptr<CLXDriveModel>& model, CLXOutlineCellView* cellView) { }
};

class CLXOutlineCellView : public QWidget {
    Q_OBJECT
public:
    explicit CLXOutlineCellView(QWidget* parent = nullptr);
    ~CLXOutlineCellView() override;

    CLXOutlineTriangleView* triangleView() const { return m_triangleView; }
    QLabel* name() const { return m_name; }
    QLabel* imgView() const { return m_imgView; }

    std::shared_ptr<CLXDriveModel> model() const { return m_model; }
    // Shows the folder: its name, its icon and its state in the triangle.
    void setModel(const std::shared_ptr<CLXDriveModel>& model);

    // The dialog (a QObject answering CLXOutlineCellDelegate); held weakly.
    QObject* delegate() const { return m_delegate; }
    void setDelegate(QObject* delegate) { m_delegate = delegate; }

    static constexpr int triangleWidth = 16;
    static constexpr int iconSize = 20;

public slots:
    // The triangle's action.
    void changeTriangleState();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CLXOutlineTriangleView* m_triangleView;
    QLabel* m_name;
    QLabel* m_imgView;
    std::shared_ptr<CLXDriveModel> m_model;
    QPointer<QObject> m_delegate;
};
