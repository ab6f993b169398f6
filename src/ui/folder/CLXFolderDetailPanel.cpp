// The folder view's detail panel (the base's slide): opening it as a toggle, and
// filling it with an item's details or the cloud's summary.
#include "ui/folder/CLXLowAllCloudViewController.h"

#include "CloudAPI/BaseDrive.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/StringHelper.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "hub/CLXCloudEntity.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXFileDetailView.h"

namespace {

// Returns "--" in place of an empty text, so no panel row is ever left blank.
QString orDashes(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("--") : text;
}

} // namespace

// Works as a toggle keyed on m_isShow. A call while the panel is open hides it and returns, and
// the open path below is skipped.
void CLXLowAllCloudViewController::showDetailView(const CLXActionSender& sender)
{
    if (m_isShow) {
        hideFileDetailView(sender.control);
        return;
    }
    // The callback handed to openDetailPanel logs the CloudOperate/Detail usage event. The
    // language and drive-type dimensions are set first, but only when the registry has a
    // descriptor for this view's drive type; otherwise the event goes out with whatever dictionary
    // is already current.
    openDetailPanel(sender, [this] {
        const ProviderDescriptor* row = ProviderRegistry::findDriveType(ownDriveType());
        if (row) {
            UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()},
                                           {QStringLiteral("driveType"), row->word}});
        }
        UsageTracker::event(TrackerEventCategory::CloudOperate, TrackerEventAction::Detail, TrackerLabelKind(0),
                            QString(), 0, UsageTracker::getCustomDictionary());
    });
}

// Builds the shown folder's cloud path from the folder models kept per trail level. Level 1 is the
// root and adds nothing, so levels 2 up to m_doubleclickCount each append their folder's name.
// Example: levels 2 and 3 hold "A" and "B", giving "/A/B". A level with no model or an empty name
// is skipped. At level 1 the result is just "/".
QString CLXLowAllCloudViewController::detailLocationPath() const
{
    QString path = QStringLiteral("/");
    for (int depth = 2; depth <= m_doubleclickCount; ++depth) {
        const CLXDriveModelPtr folder = m_oldPathTextDic.value(depth);
        if (!folder || folder->fileName().isEmpty())
            continue;
        // Only the first appended name follows the leading "/" directly; later names get a
        // separator here, so no "//" appears.
        if (!path.endsWith(u'/'))
            path += u'/';
        path += folder->fileName();
    }
    return path;
}

// m_currentModel is set before anything else, so it tracks what the panel was last asked to show
// even when the item is null.
void CLXLowAllCloudViewController::configDetailViewWith(const CLXDriveModelPtr& item)
{
    m_currentModel = item;
    // With no panel built yet, setDetailShift runs with the current shift; the panel pointer is
    // read right after that.
    if (!m_detailView)
        setDetailShift(m_detailShift);
    CLXFileDetailView* panel = m_detailView;
    panel->prepareFill();
    // A null item makes the panel describe the cloud itself: its image and name, total size, free
    // size as total minus used, and account. Row 3 is hidden. Example: total 100 GB and used 30 GB
    // show 100 GB and 70 GB. Without a drive, all three values read "--".
    if (!item) {
        CLXCloudEntity entity;
        const auto drive = m_baseManager ? m_baseManager->baseDrive() : nullptr;
        if (drive)
            CLXCloudEntity::setDriveDefultImage(*drive, entity);
        panel->setHeader(entity.image(), entity.name());
        const qint64 total = drive ? drive->totalCapacity() : 0;
        const qint64 used = drive ? drive->usedCapacity() : 0;
        panel->setRow(0, QStringLiteral("DetailView_Information_TotalSize"),
                      orDashes(drive ? StringHelper::getFileSizeString(total, 2) : QString()));
        panel->setRow(1, QStringLiteral("DetailView_Information_FreeSize"),
                      orDashes(drive ? StringHelper::getFileSizeString(total - used, 2) : QString()));
        panel->setRow(2, QStringLiteral("DetailView_Information_Account"), orDashes(drive ? drive->driveEmail() : QString()));
        panel->setRowVisible(3, false);
        panel->layoutValues();
        return;
    }
    panel->setHeader(item->iConimage(), orDashes(item->fileName()));
    const ProviderDescriptor* row = ProviderRegistry::findDriveType(item->driveType());
    // A Dropbox folder shows one fixed localized row instead of its path. The loop at the end
    // hides rows 1 to 3, so only row 0 stays visible for it.
    const bool dropboxFolder = item->isFolder() && row && row->kind == ProviderKind::Dropbox;
    if (dropboxFolder) {
        panel->setRow(0, QStringLiteral("DetailView_Information_Detail6"),
                      LocalizedText(QStringLiteral("DetailView_Information_Detail2")));
    } else {
        panel->setRow(0, QStringLiteral("DetailView_Information_CloudPath"), detailLocationPath());
    }
    // A size of 0 shows "--", so folders and empty files alike show dashes rather than a zero
    // size.
    panel->setRow(1, QStringLiteral("List_Header_Name_2"),
                  item->fileSize() == 0 ? QStringLiteral("--") : StringHelper::getFileSizeString(item->fileSize(), 2));
    // Falls back to the modified date when the item reports no creation date.
    const QString created =
        !item->createdDateString().isEmpty() ? item->createdDateString() : item->lastModifiedDateString();
    panel->setRow(2, QStringLiteral("DetailView_Information_CreateTime"), orDashes(created));
    panel->setRow(3, QStringLiteral("DetailView_Information_ModifyTime"), orDashes(item->lastModifiedDateString()));
    for (int hidden = 1; dropboxFolder && hidden < 4; ++hidden)
        panel->setRowVisible(hidden, false);
    panel->layoutValues();
}
