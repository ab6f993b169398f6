/*
 * Turns mouse input on one grid item into notifications on the default notification center, chosen
 * by the kind of the parent grid. Each press goes through the click counter and then to
 * rightMouseDown or mouseDown. A press on the tile posts per-kind click or double-click events. A
 * left press on the margin clears the grid's selection and starts tracking: mouseMoveEvent waits
 * for 2 pixels of movement, replays the press to the grid and forwards the drags. Release ends
 * tracking, and mouseUp may post a click for Home and HomeFile grids. A "notify_done" observer,
 * registered anew for each margin press, lets the grid end tracking early.
 */
#include "ui/mainpage/CLXCollectionItemView.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/SkinPalette.h"
#include "ui/controls/CLXDriveListModel.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

const QString CLXCollectionItemView::moreHistoryID = QStringLiteral("moreHistoryID");

namespace {

void post(const QString& name, const QVariant& object = {})
{
    // Posts with no sender and an empty third argument; the object carries the clicked item's
    // model when one is given.
    NotificationCenter::defaultCenter().postNotification(name, nullptr, {}, object);
}

QString itemIDOf(const QVariant& model)
{
    const auto row = qvariant_cast<CLXDriveModelPtr>(model);
    // A variant that holds no drive model gives a null row and so an empty id.
    return row ? row->itemIDOrPath() : QString();
}

void colour(QLabel* label, const QString& key)
{
    // With a null label only the colouring is skipped; the setter still stores the pointer.
    if (!label)
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SkinPalette(key));
    label->setPalette(palette);
}

} // namespace

CLXCollectionItemView::CLXCollectionItemView(QWidget* parent) : QWidget(parent) {}

CLXCollectionItemView::~CLXCollectionItemView() = default;

void CLXCollectionItemView::setTitleTextField(QLabel* label)
{
    m_titleTextField = label;
    colour(label, QStringLiteral("text_normalColor"));
}

void CLXCollectionItemView::setNumberTextField(QLabel* label)
{
    m_numberTextField = label;
    colour(label, QStringLiteral("text_explainColor"));
}

QWidget* CLXCollectionItemView::tile() const
{
    // Only direct children are scanned, and the first one tagged kTileTag wins. Without one,
    // inTile is false everywhere and every press counts as a margin press.
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->property("tag").toInt() == kTileTag)
            return w;
    }
    return nullptr;
}

bool CLXCollectionItemView::inTile(const QPointF& point) const
{
    QWidget* t = tile();
    // The child's geometry is in this view's coordinates, so the point must be local, as
    // event->position() is.
    return t && QRectF(t->geometry()).contains(point);
}

CLXCollectionGrid* CLXCollectionItemView::grid() const
{
    // If the parent does not implement CLXCollectionGrid, every mouse handler returns early.
    return dynamic_cast<CLXCollectionGrid*>(parentWidget());
}

QVariant CLXCollectionItemView::modelAt(const QPointF& windowPoint) const
{
    CLXCollectionGrid* g = grid();
    if (!g)
        return {};
    // indexAtPoint takes grid coordinates, so the window point is mapped back into the parent; -1
    // or an index past the content gives an invalid QVariant.
    const QPointF inGrid = parentWidget()->mapFrom(window(), windowPoint);
    const int index = g->indexAtPoint(inGrid);
    const QVariantList content = g->content();
    return index >= 0 && index < content.size() ? content.at(index) : QVariant();
}

void CLXCollectionItemView::postRightClick() const
{
    CLXCollectionGrid* g = grid();
    if (!g)
        return;
    // Other kinds post nothing. This is also called on every tracked margin move.
    if (g->collectionItemKind() == CLXCollectionPrototype::Cloud)
        post(QStringLiteral("Low_Cloud_Right_Click_Collection_Event"));
    else if (g->collectionItemKind() == CLXCollectionPrototype::SearchCloud)
        post(QStringLiteral("Low_Search_Cloud_Right_Click_Collection_Event"));
}

void CLXCollectionItemView::mousePressEvent(QMouseEvent* event)
{
    // Stored so that mouseUp can tell the release of a double click from a single one.
    m_clickCount = m_clicks.press(event);
    if (event->button() == Qt::RightButton)
        rightMouseDown(event, m_clickCount);
    else if (event->button() == Qt::LeftButton)
        mouseDown(event, m_clickCount);
}

void CLXCollectionItemView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers a double-click event in place of the second press; routing it here lets it reach
    // the counter and the handlers.
    mousePressEvent(event);
}

void CLXCollectionItemView::rightMouseDown(QMouseEvent* event, int clickCount)
{
    // Right presses on the tile, and repeated right presses, are ignored.
    if (inTile(event->position()) || clickCount != 1)
        return;
    CLXCollectionGrid* g = grid();
    if (!g)
        return;
    const auto kind = g->collectionItemKind();
    if (kind == CLXCollectionPrototype::Cloud || kind == CLXCollectionPrototype::SearchCloud) {
        // The selection is emptied before posting, so receivers of the event see no selection.
        g->setSelectionIndexes({});
        postRightClick();
    }
}

void CLXCollectionItemView::mouseDown(QMouseEvent* event, int clickCount)
{
    CLXCollectionGrid* g = grid();
    if (!g)
        return;
    const auto kind = g->collectionItemKind();
    const QPointF windowPoint = mapTo(window(), event->position());
    // On the tile, a count of 3 or more does nothing; the return keeps tile presses from starting
    // margin tracking.
    if (inTile(event->position())) {
        if (clickCount == 2) {
            if (kind == CLXCollectionPrototype::HomeFile) {
                const QVariant model = modelAt(windowPoint);
                if (itemIDOf(model) != moreHistoryID)
                    post(QStringLiteral("Home_File_DoubleClick_Collection_Event"), model);
            }
        } else if (clickCount == 1) {
            // The grid gets its own press first, so it selects the item before the click event is
            // posted.
            g->gridMouseDown(event);
            if (kind == CLXCollectionPrototype::Cloud)
                post(QStringLiteral("Low_Cloud_Click_Collection_Event"), modelAt(windowPoint));
            else if (kind == CLXCollectionPrototype::SearchCloud)
                post(QStringLiteral("Low_Search_Cloud_Click_Collection_Event"), modelAt(windowPoint));
        }
        return;
    }
    // The margin: clear the selection and follow the press.
    g->setSelectionIndexes({});
    postRightClick();
    QPointer<CLXCollectionItemView> self(this);
    // Removing the previous observers keeps one observer per press. The QPointer drops a
    // notification that arrives after this view is gone.
    m_doneObserver.removeAll();
    m_doneObserver.add(QStringLiteral("notify_done"), [self](const Notification& n) {
        if (self)
            self->m_done = n.object.toBool();
    });
    // A global position is used so that the drag distance is unaffected if the view moves.
    m_downPoint = event->globalPosition();
    // Reset so that a true left from the last release does not end tracking on the first move.
    m_done = false;
    m_tracking = true;
    m_handedToGrid = false;
}

void CLXCollectionItemView::mouseMoveEvent(QMouseEvent* event)
{
    // Only moves with the left button held during a margin press matter.
    if (!m_tracking || !(event->buttons() & Qt::LeftButton))
        return;
    CLXCollectionGrid* g = grid();
    if (!g)
        return;
    const QPointF delta = event->globalPosition() - m_downPoint;
    if (m_handedToGrid) {
        // Example: a delta of (1.5, 0.5) is ignored, while (2, 0) hands over; the press is
        // replayed at the original point, so the rubber band is anchored there.
        g->gridMouseDragged(event);
    } else if (std::abs(delta.x()) >= 2 || std::abs(delta.y()) >= 2) {
        // The grid's rubber band starts where the press was.
        QMouseEvent press(QEvent::MouseButtonPress, mapFromGlobal(m_downPoint), m_downPoint, Qt::LeftButton,
                          Qt::LeftButton, event->modifiers());
        m_handedToGrid = true;
        g->gridMouseDown(&press);
        g->gridMouseDragged(event);
    }
    postRightClick();
    // Once the grid has posted "notify_done" with true, later moves are ignored until the next
    // margin press.
    if (m_done)
        endTracking();
}

void CLXCollectionItemView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A margin click without a drag never gave the grid a press, so the grid gets no release
    // either.
    if (m_tracking && m_handedToGrid) {
        if (CLXCollectionGrid* g = grid())
            g->gridMouseUp(event);
    }
    endTracking();
    mouseUp(event);
}

void CLXCollectionItemView::endTracking()
{
    m_tracking = false;
    m_handedToGrid = false;
    m_doneObserver.removeAll();
}

void CLXCollectionItemView::mouseUp(QMouseEvent* event)
{
    m_done = true;
    // m_done is set first; a release off the tile, or the release of a double click, posts
    // nothing.
    if (!inTile(event->position()) || m_clickCount > 1)
        return;
    CLXCollectionGrid* g = grid();
    if (!g)
        return;
    const QPointF windowPoint = mapTo(window(), event->position());
    switch (g->collectionItemKind()) {
    case CLXCollectionPrototype::Home:
        post(QStringLiteral("Home_Click_Collection_Event"), modelAt(windowPoint));
        break;
    case CLXCollectionPrototype::HomeFile: {
        const QVariant model = modelAt(windowPoint);
        // For frequent files, a single click posts only for the more-history tile; the other tiles
        // react to a double click in mouseDown.
        if (itemIDOf(model) == moreHistoryID)
            post(QStringLiteral("Home_File_Click_Collection_Event"), model);
        break;
    }
    default: break;
    }
}

void CLXCollectionItemView::connectCloud(QWidget* button)
{
    QWidget* itemView = button ? button->parentWidget() : nullptr;
    // The button's parent is the item view, and its parent is the grid; the item's centre, in grid
    // coordinates, picks the model.
    auto* g = itemView ? dynamic_cast<CLXCollectionGrid*>(itemView->parentWidget()) : nullptr;
    if (!g)
        return;
    const auto kind = g->collectionItemKind();
    if (kind != CLXCollectionPrototype::AddCloud && kind != CLXCollectionPrototype::Home)
        return;
    const int index = g->indexAtPoint(QRectF(itemView->geometry()).center());
    const QVariantList content = g->content();
    const QVariant model = index >= 0 && index < content.size() ? content.at(index) : QVariant();
    // AddCloud posts "Click_Collection_Event", and Home posts the same event as a tile click. An
    // index that is not found posts an invalid model.
    post(kind == CLXCollectionPrototype::AddCloud ? QStringLiteral("Click_Collection_Event")
                                                  : QStringLiteral("Home_Click_Collection_Event"),
         model);
}
