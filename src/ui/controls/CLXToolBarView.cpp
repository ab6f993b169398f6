/*
 * Builds and lays out the toolbar from a fixed table of FileActionType numbers. loadButtons looks
 * each number up in entries(), makes the button for its slot the first time and keeps it in
 * m_slots, then lines the requested buttons up from the right edge. Buttons that are not requested
 * are hidden, not deleted. Because the buttons stay in m_slots, button(), toolBarButtonIsEnabled
 * and doChangeLanguage reach every made button, whether or not it is in the current row. The
 * constructor registers a language-change notification that resets the tooltips.
 */
#include "ui/controls/CLXToolBarView.h"

#include "core/LocalizedText.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXToolBarButton.h"

#include <QResizeEvent>

namespace {

using Slot = CLXToolBarView::Slot;

// The switch's image set follows the display mode: list shows "toolbar_sort".
QString switchImageBase(bool displayMode)
{
    return displayMode ? QStringLiteral("toolbar_img") : QStringLiteral("toolbar_sort");
}

} // namespace

const QList<CLXToolBarView::Entry>& CLXToolBarView::entries()
{
    // Built once, on the first call. The numbers are not contiguous (10, 12, 13 and others have no
    // entry). Numbers 18 and 22 share an action but each has its own slot.
    static const QList<Entry> table = {
        {0, Slot::sync, "toolbar_sync", false, "Mouse_Right_Menu_11", "sync"},
        {1, Slot::share, "toolbar_share", false, "Mouse_Right_Menu_12", "share"},
        {2, Slot::star, "toolbar_star", false, "Mouse_Right_Menu_13", "star"},
        {3, Slot::rename, "toolbar_edit", false, "Mouse_Right_Menu_5", "rename"},
        {4, Slot::copy, "toolbar_copy", false, "Mouse_Right_Menu_9", "copyItem"},
        {5, Slot::move, "toolbar_move", false, "Mouse_Right_Menu_14", "move"},
        {6, Slot::reload, "toolbar_refresh", false, "Mouse_Right_Menu_6", "reload"},
        {7, Slot::download, "toolbar_download", false, "Mouse_Right_Menu_2", "download"},
        {8, Slot::info, "toolbar_info", false, "Mouse_Right_Menu_15", "showDetailView"},
        {9, Slot::delete_, "toolbar_delete", false, "Mouse_Right_Menu_4", "deleteFile"},
        {11, Slot::switch_, "", false, "Mouse_Right_Menu_16", "doSwitchView"},
        {14, Slot::createFolder, "toolbar_newfolder", false, "Mouse_Right_Menu_7", "createFolder"},
        {15, Slot::upload, "toolbar_upload", false, "Mouse_Right_Menu_3", "upload"},
        {16, Slot::preView, "toolbar_icon_preview", true, "Mouse_Right_Menu_22", "preViewFile"},
        {18, Slot::cancelLink, "toolbar_cancellink", false, "Mouse_Right_Menu_26", "cancelShareLink"},
        {21, Slot::cancelStar, "toolbar_unstar", false, "Mouse_Right_Menu_25", "cancelStar"},
        {22, Slot::cancelShareColletion, "toolbar_uncollect", false, "Mouse_Right_Menu_23", "cancelShareLink"},
    };
    return table;
}

// Linear search of the table. An unknown number gives nullopt, which loadButtons skips.
std::optional<CLXToolBarView::Entry> CLXToolBarView::entryFor(int number)
{
    for (const Entry& e : entries()) {
        if (e.number == number)
            return e;
    }
    return std::nullopt;
}

CLXToolBarView::CLXToolBarView(QWidget* parent) : QWidget(parent)
{
    m_observers.add(QStringLiteral("change_all_language"), [this](const Notification&) { doChangeLanguage(); });
}

CLXToolBarView::~CLXToolBarView() = default;

CLXToolBarButton* CLXToolBarView::button(Slot slot) const
{
    // The QPointer turns null if a button is destroyed elsewhere, so callers check the result.
    // slot indexes the array directly, so it must be a real Slot value below slotCount.
    return m_slots[static_cast<size_t>(slot)];
}

QList<CLXToolBarButton*> CLXToolBarView::rowButtons() const
{
    QList<CLXToolBarButton*> row;
    // Only buttons visible to this view count, which means the current row. The sort by x gives
    // left-to-right order, because children() follows creation order, not position.
    for (QObject* child : children()) {
        if (auto* b = qobject_cast<CLXToolBarButton*>(child); b && b->isVisibleTo(this))
            row.append(b);
    }
    std::sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    return row;
}

void CLXToolBarView::setImages(CLXToolBarButton* button, const Entry& entry, bool displayMode)
{
    // The switch has no image base of its own, so its set is picked from displayMode each time.
    const QString base = entry.slot == Slot::switch_ ? switchImageBase(displayMode) : entry.imageBase;
    if (entry.sameImageForAllStates) {
        const QImage image = Bundle::imageNamed(base);
        button->setMouseExitedImg(image, image, image, image);
    } else {
        // Images are named base, base2, base3 and base4, for normal, hover, pressed and disabled.
        button->setMouseExitedImg(Bundle::imageNamed(base), Bundle::imageNamed(base + "2"),
                                  Bundle::imageNamed(base + "3"), Bundle::imageNamed(base + "4"));
    }
}

void CLXToolBarView::loadButtons(const QList<int>& buttons, QObject* target, bool displayMode)
{
    // Buttons leave the row but stay in their slots.
    for (QObject* child : children()) {
        if (auto* b = qobject_cast<CLXToolBarButton*>(child))
            b->hide();
    }

    QList<CLXToolBarButton*> row;
    for (int number : buttons) {
        const std::optional<Entry> entry = entryFor(number);
        if (!entry)
            continue;
        // This is a reference into m_slots, so the assignment below stores the new button for
        // later calls.
        QPointer<CLXToolBarButton>& slot = m_slots[static_cast<size_t>(entry->slot)];
        if (!slot) {
            // The button is made hidden, at the origin, with the fixed size. Only the layout loop
            // below shows it. Its images, tooltip, target and action are set once here.
            auto* b = new CLXToolBarButton(this);
            b->hide();
            b->setGeometry(0, 0, buttonWidth, buttonHeight);
            setImages(b, *entry, displayMode);
            b->setToolTip(LocalizedText(entry->tooltipKey));
            b->setTarget(target);
            b->setAction(entry->action);
            slot = b;
        } else {
            // An existing switch gets its images again, because displayMode may have changed since
            // it was made. Other existing buttons keep their images and only get the new target.
            if (entry->slot == Slot::switch_)
                setImages(slot, *entry, displayMode);
            slot->setTarget(target);
        }
        row.append(slot);
    }

    const int n = static_cast<int>(row.size());
    // Buttons are centred vertically: with a height of 40, y = (40 - 24) / 2 = 8.
    const int y = (height() - buttonHeight) / 2;
    for (int i = 0; i < n; ++i) {
        // Button i of n sits (n - i) widths left of the margin. With width 300 and 3 buttons, x is
        // 300 - 108 - 14 = 178, then 214, then 250, so the last button ends 14 points from the
        // edge.
        row[i]->move(width() - buttonWidth * (n - i) - rightMargin, y);
        row[i]->show();
    }
}

void CLXToolBarView::toolBarButtonIsEnabled(bool enabled)
{
    // Unmade slots give null and are skipped. Slots outside this list keep their enabled state.
    static const Slot everyday[] = {Slot::reload, Slot::sync,         Slot::share,    Slot::star, Slot::rename,
                                    Slot::copy,   Slot::move,         Slot::download, Slot::info, Slot::switch_,
                                    Slot::upload, Slot::createFolder, Slot::delete_};
    for (Slot s : everyday) {
        if (CLXToolBarButton* b = button(s)) {
            b->setEnabled(enabled);
            b->update();
        }
    }
}

void CLXToolBarView::doChangeLanguage()
{
    // The guard makes the queued call do nothing if the toolbar is destroyed before it runs.
    QPointer<CLXToolBarView> self(this);
    Dispatch::dispatchMain([self] {
        if (!self)
            return;
        // Walks the whole table, so hidden buttons also get the new language.
        for (const Entry& e : entries()) {
            if (CLXToolBarButton* b = self->button(e.slot))
                b->setToolTip(LocalizedText(e.tooltipKey));
        }
    });
}

void CLXToolBarView::resizeEvent(QResizeEvent* event)
{
    // The buttons keep their distance to the right and bottom edges.
    if (event->oldSize().isValid()) {
        // Every button, shown or hidden, moves by the change in size: growing 20 wide and 10 high
        // shifts each button by (20, 10). The first resize has an invalid old size and moves
        // nothing.
        const QSize delta = event->size() - event->oldSize();
        for (QObject* child : children()) {
            if (auto* b = qobject_cast<CLXToolBarButton*>(child))
                b->move(b->pos() + QPoint(delta.width(), delta.height()));
        }
    }
    QWidget::resizeEvent(event);
}
