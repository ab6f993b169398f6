#pragma once
// A row of the sync editor's list of handed-in source items: the item's icon and
// name, and a delete button that shows while the pointer is over the row.

#include "ui/controls/MouseState.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class CLXDriveModel;
class CLXToolBarButton;
class QLabel;

class CLXSyncNormalCellDelegate {
public:
    virtual ~CLXSyncNormalCellDelegate() = default;
    virtual void deleteSyncSelectedItemWithCurModel(const std::shared_ptr<CLXDriveModel>& model) { }
};

class CLXSyncNormalCell : public QWidget {
    Q_OBJECT
public:
    explicit CLXSyncNormalCell(QWidget* parent = nullptr);

    qint64 cellRow() const { return m_cellRow; }
    void setCellRow(qint64 row) { m_cellRow = row; }
    QLabel* name() const { return m_name; }
    QLabel* imgView() const { return m_imgView; }
    CLXToolBarButton* deleteButton() const { return m_deleteButton; }
    std::shared_ptr<CLXDriveModel> model() const { return m_model.lock(); }
    // Shows the item's display name ("unknown_id" when empty) and its icon.
    void setModel(const std::shared_ptr<CLXDriveModel>& model);
    // A QObject answering CLXSyncNormalCellDelegate; held weakly.
    void setDelegate(QObject* delegate) { m_delegate = delegate; }
    MouseState buttonType() const { return m_buttonType; }

public slots:
    void deleteItem(QObject* sender = nullptr);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setButtonType(MouseState state);

    qint64 m_cellRow = 0;
    QLabel* m_name;
    QLabel* m_imgView;
    CLXToolBarButton* m_deleteButton;
    std::weak_ptr<CLXDriveModel> m_model;
    QPointer<QObject> m_delegate;
    MouseState m_buttonType = MouseState::None;
};
