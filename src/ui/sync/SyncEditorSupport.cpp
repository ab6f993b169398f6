/*
 * Shares helpers across the sync editor's panels. They list the drives linked in the cloud hub and
 * look up a drive's type and provider traits by ID. They walk loaded tree rows to apply and
 * summarise check states and to gather choices. They style labels and the help link, and open help
 * addresses. The list is rebuilt from the hub on every lookup, so nothing is cached between calls.
 */
#include "ui/sync/SyncEditorSupport.h"

#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/CLXDriveModel.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/SkinPalette.h"
#include "hub/CLXCloudManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Workspace.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/DesignFonts.h"

#include <QLabel>
#include <QUrl>

namespace SyncEditorSupport {

void postNotification(const QString& name, const QVariant& object)
{
    NotificationCenter::defaultCenter().postNotification(name, nullptr, {}, object);
}

// Null entries are skipped. The list is empty when the hub has no drive manager.
std::vector<std::shared_ptr<BaseDrive>> linkedDrives()
{
    std::vector<std::shared_ptr<BaseDrive>> drives;
    if (const auto session = CLXCloudManager::singleton().driveManager()) {
        for (const auto& d : session->driveArray()) {
            if (d)
                drives.push_back(d);
        }
    }
    return drives;
}

// A linear search that returns the first drive with a matching ID, or nullptr.
std::shared_ptr<BaseDrive> linkedDrive(const QString& driveID)
{
    for (const auto& d : linkedDrives()) {
        if (d->driveID() == driveID)
            return d;
    }
    return nullptr;
}

// Empty when the ID is not linked.
QString driveTypeOf(const QString& driveID)
{
    const auto d = linkedDrive(driveID);
    return d ? d->driveType() : QString();
}

// Any type missing from the provider table counts as neither iCloud nor a social source.
bool isICloud(const QString& driveType)
{
    const ProviderDescriptor* row = ProviderRegistry::find(driveType);
    return row && row->kind == ProviderKind::ICloudDrive;
}

bool isSocialSource(const QString& driveType)
{
    const ProviderDescriptor* row = ProviderRegistry::find(driveType);
    return row && row->socialSource;
}

// Only the listed fields are taken, so the copy has no children and does not carry the original's
// check state.
CLXDriveModelPtr copyRow(const CLXDriveModel& row)
{
    auto copy = std::make_shared<CLXDriveModel>();
    copy->setItemIDOrPath(row.itemIDOrPath());
    copy->setDocwsID(row.docwsID());
    copy->setZone(row.zone());
    copy->setFileName(row.fileName());
    copy->setDisplayName(row.displayName());
    copy->setFilePath(row.filePath());
    copy->setFileSize(row.fileSize());
    copy->setIsFolder(row.isFolder());
    copy->setFileTypeEnum(row.fileTypeEnum());
    copy->setDriveID(row.driveID());
    copy->setDriveType(row.driveType());
    copy->setAlbumID(row.albumID());
    copy->setIConimage(row.iConimage());
    copy->setTransferImage(row.transferImage());
    return copy;
}

// Only children already loaded are reached; rows loaded later keep their own state.
void setStateDeep(const CLXDriveModelPtr& model, int state)
{
    if (!model)
        return;
    model->setCheckState(state);
    for (const auto& child : model->children())
        setStateDeep(child, state);
}

// Leaves without loaded children keep their state. Children are summarised before their parent, so
// states rise from the leaves. For example, children 1, 1, 0 give the parent -1, and all -1
// children also give -1.
void summarise(const CLXDriveModelPtr& model)
{
    auto& children = model->children();
    if (children.isEmpty())
        return;
    bool allOn = true;
    bool allOff = true;
    for (const auto& child : children) {
        summarise(child);
        allOn = allOn && child->checkState() == 1;
        allOff = allOff && child->checkState() == 0;
    }
    model->setCheckState(allOn ? 1 : allOff ? 0 : -1);
}

// A checked row is taken whole without descending, so a checked folder yields itself, not its
// descendants. Unchecked rows and their subtrees are skipped. Only mixed rows are searched
// further.
void collectChosen(const CLXDriveModelPtr& root, QList<CLXDriveModelPtr>& out)
{
    if (root->checkState() == 1) {
        out << root;
        return;
    }
    if (root->checkState() != -1)
        return;
    for (const auto& child : root->children())
        collectChosen(child, out);
}

void flatten(const CLXDriveModelPtr& root, QList<CLXDriveModelPtr>& out)
{
    out << root;
    for (const auto& child : root->children())
        flatten(child, out);
}

// Only state 1 counts; mixed rows are passed over. Returns nullptr when none is checked.
CLXDriveModelPtr firstChecked(const QList<CLXDriveModelPtr>& rows)
{
    for (const auto& m : rows) {
        if (m->checkState() == 1)
            return m;
    }
    return nullptr;
}

void setLabelColor(QLabel* label, const char* key)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, SkinPalette(QLatin1String(key)));
    label->setPalette(p);
}

// Zero and one both use the singular key. The "%ld" placeholder is replaced with the count.
QString countText(int count)
{
    const QString format = LocalizedText(count < 2 ? QStringLiteral("SyncFilesControl_SelectCount")
                                                   : QStringLiteral("SyncFilesControl_SelectCount1"));
    return QString(format).replace(QStringLiteral("%ld"), QString::number(count));
}

void setHelpLink(CLXCanClickText* text)
{
    const QString help = LocalizedText(QStringLiteral("SyncFilesControl_Help"));
    const QColor link = SkinPalette(QStringLiteral("text_click_normalColor"));
    text->setNormalString(help, help, help, QString(), link, link, SkinPalette(QStringLiteral("text_click_enterColor")),
                          SkinPalette(QStringLiteral("text_click_downColor")),
                          DesignFonts::font(QStringLiteral("Helvetica Neue"), 14));
    text->setReadOnly(true);
}

// Anything that is not https, or has no host, returns false without opening.
bool openHelpAddress(const QString& address)
{
    const QUrl url(address);
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return false;
    return Workspace::openURL(url);
}

} // namespace SyncEditorSupport
