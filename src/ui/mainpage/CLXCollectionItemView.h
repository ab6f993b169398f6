#pragma once
// The view of one item in every grid of the program. It turns clicks on its tile
// (the child whose "tag" property is 101) into named notifications for the screen
// that owns the grid, clears the grid's selection on a click on the blank margin
// around the tile, and hands a drag that starts on the margin to the grid's own
// rubber-band selection. The grid is the item view's parent widget; its kind of
// prototype item says which screen the grid belongs to.

#include "platform/NotificationCenter.h"
#include "ui/controls/ClickCounter.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <QLabel>
class QMouseEvent;

// Which screen a grid belongs to, by its prototype item.
enum class CLXCollectionPrototype {
    Other,
    Cloud,        // a cloud's folder grid: "Low_Cloud_..." names
    SearchCloud,  // the search, history and favourites grid: "Low_Search_Cloud_..." names
    Home,         // the home page's clouds
    HomeFile,     // the home page's frequent files
    AddCloud,     // the add-cloud catalogue
};

// What an item view needs of its grid.
class CLXCollectionGrid {
public:
    virtual ~CLXCollectionGrid() = default;
    virtual CLXCollectionPrototype collectionItemKind() const = 0;
    // The arranged entries in display order.
    virtual QVariantList content() const = 0;
    // The index of the item under a point in grid coordinates, or -1.
    virtual int indexAtPoint(const QPointF& point) const = 0;
    virtual void setSelectionIndexes(const QList<int>& indexes) = 0;
    // The grid's own press: selects the item under it, or starts a rubber band that
    // follows gridMouseDragged until gridMouseUp, after which the grid posts
    // "notify_done" with true.
    virtual void gridMouseDown(QMouseEvent* event) = 0;
    virtual void gridMouseDragged(QMouseEvent* event) { Q_UNUSED(event); }
    virtual void gridMouseUp(QMouseEvent* event) { Q_UNUSED(event); }
};

class CLXCollectionItemView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTileTag = 101;
    // The model of a frequent-files tile that opens the history.
    static const QString moreHistoryID;

    explicit CLXCollectionItemView(QWidget* parent = nullptr);
    ~CLXCollectionItemView() override;

    // The labels get their skin colours.
    void setTitleTextField(QLabel* label);
    void setNumberTextField(QLabel* label);
    QLabel* titleTextField() const { return m_titleTextField; }
    QLabel* numberTextField() const { return m_numberTextField; }

    // The connect button of a catalogue or home-cloud tile.
    void connectCloud(QWidget* button);

    bool done() const { return m_done; }
    void setDone(bool done) { m_done = done; }
    // A margin press is being followed.
    bool isTracking() const { return m_tracking; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QWidget* tile() const;
    bool inTile(const QPointF& point) const;
    CLXCollectionGrid* grid() const;
    QVariant modelAt(const QPointF& windowPoint) const;
    void rightMouseDown(QMouseEvent* event, int clickCount);
    void mouseDown(QMouseEvent* event, int clickCount);
    void mouseUp(QMouseEvent* event);
    void postRightClick() const;
    void endTracking();

    QPointer<QLabel> m_titleTextField;
    QPointer<QLabel> m_numberTextField;
    bool m_done = true;
    bool m_tracking = false;
    bool m_handedToGrid = false;
    QPointF m_downPoint;
    ClickCounter m_clicks;
    int m_clickCount = 0;
    NotificationObservers m_doneObserver;
};
