#pragma once
// The expand triangle of a folder-tree row, drawn in the state its folder model
// keeps (showType): 0 expanded ("detail_arrow2"), 1 collapsed ("detail_arrow1"),
// 2 loading (the "detail_loading" wheel, turning clockwise once every 1.5 s), 3
// nothing (no children). A press is kept from the row (no selection, no drag); the
// release, wherever it lands, sends the action to the target unless loading.

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <memory>

class CLXLayer;

class CLXOutlineTriangleView : public QWidget {
    Q_OBJECT
public:
    enum ShowType { Expanded = 0, Collapsed = 1, Loading = 2, NoChildren = 3 };

    explicit CLXOutlineTriangleView(QWidget* parent = nullptr);
    ~CLXOutlineTriangleView() override;

    int showType() const { return m_showType; }
    // Stores the state and redraws; entering the loading state starts the wheel
    // from the top again.
    void setShowType(int showType);

    QObject* target() const { return m_target; }
    void setTarget(QObject* target) { m_target = target; }
    QByteArray action() const { return m_action; }
    void setAction(const QByteArray& action) { m_action = action; }

    // The layer of the turning wheel; attached to the view's layer only while loading.
    CLXLayer* loadImageLayer() const;
    bool isLoadImageShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLoadImageLayer();

    int m_showType = Expanded;
    QPointer<QObject> m_target;
    QByteArray m_action;
    // Owned while detached; the view's layer owns it while attached.
    std::unique_ptr<CLXLayer> m_detachedLayer;
    QPointer<CLXLayer> m_loadImageLayer;
};
