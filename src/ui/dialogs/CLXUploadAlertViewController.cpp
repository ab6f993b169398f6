/*
 * Builds the upload-target dialog in three steps: an opening turns every usable linked drive into
 * a synthetic top row and hands those rows to a folder tree that lists each folder through the
 * drive's manager; tick clicks keep at most one chosen subtree per cloud and rebuild the selection
 * that enables OK; OK closes the panel and packs paths and targets into a Preparation. The
 * Preparation is processed on a background queue, which sends per-target copies of the prepared
 * rows back to the main thread. An opening counter lets a slide-out that finishes late tell
 * whether a newer opening has already taken over the panel.
 */
#include "ui/dialogs/CLXUploadAlertViewController.h"

#include "ui_CLXUploadAlertViewController.h"

#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/SkinPalette.h"
#include "core/TempHelper.h"
#include "hub/CLXCloudEntity.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Workspace.h"
#include "ui/controls/CLXAnalysisEntity.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXFolderTreeModel.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXLayer.h"
#include "ui/controls/CLXOutlineView.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LabelImage.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXDialogButtons.h"
#include "ui/dialogs/CLXDialogFolderTree.h"
#include "ui/dialogs/CLXDialogSlide.h"
#include "ui/pages/CLXBaseViewController.h"
#include "ui/pages/CLXPageTypes.h"

#include <QLabel>
#include <QPixmap>
#include <QUrl>

#include <tuple>

using namespace std::chrono_literals;

namespace {

// The overhang given to CLXDialogSlide::slideIn when the panel opens.
constexpr int kUploadOverhang = 8;

// Copies the label's palette and changes only the WindowText role, so the other colour roles it
// inherited stay as they were.
void setColor(QLabel* label, const char* key)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, SkinPalette(QLatin1String(key)));
    label->setPalette(p);
}

// Null for a drive type the registry does not know; both callers check for null before using the
// row.
const ProviderDescriptor* providerOf(const QString& driveType)
{
    return ProviderRegistry::find(driveType);
}

// Null when no drive with this id is bound any more; the callers then skip the row or target.
std::shared_ptr<BaseDrive> linkedDrive(const QString& driveID)
{
    return CLXCloudManager::singleton().getBindDrive(driveID);
}

// Every row below a folder, depth first.
template <class Visit>
void eachBelow(const CLXDriveModelPtr& folder, const Visit& visit)
{
    for (const auto& child : folder->children()) {
        if (!child)
            continue;
        // The child is visited before its own children. For a top with A (holding A1) and B, the
        // order is A, A1, B. A null child is skipped together with everything below it.
        visit(child);
        eachBelow(child, visit);
    }
}

} // namespace

// One OK: what its background preparation uploads and where, apart from the dialog.
struct CLXUploadAlertViewController::Preparation {
    // Filled on the main thread at OK, so the background work reads none of the dialog's rows. The
    // manager is weak, so a cloud whose manager is gone by hand-over time just receives nothing.
    struct Target {
        QString driveID, driveType, uploadParent, uploadDocwsID;
        std::weak_ptr<CLXBaseManager> manager;
    };
    QStringList paths;
    QList<Target> targets;
    std::shared_ptr<CLXAnalysisEntity> entity;
    // Both are QPointers, so they read null if the page or main view is destroyed before the
    // delayed tip; the tip code checks them.
    QPointer<CLXBaseViewController> page;
    QPointer<QObject> display;
};

CLXUploadAlertViewController::CLXUploadAlertViewController(QObject* parent)
    : QObject(parent), m_ui(std::make_unique<Ui::CLXUploadAlertViewController>())
{
    // The root has no parent until an opening places it in a host; the destructor deletes it.
    m_root = new QWidget;
    m_ui->setupUi(m_root);
    m_uploadAlertView = m_ui->uploadAlertView;
    m_uploadAlertViewTitle = m_ui->uploadAlertViewTitle;
    m_uploadAlertViewSubTitle = m_ui->uploadAlertViewSubTitle;
    m_borderView = m_ui->borderView;
    m_contentBox = m_ui->contentBox;
    m_outLineScrollView = m_ui->outLineScrollView;
    m_noDataView = m_ui->noDataView;
    m_noDataImageView = m_ui->noDataImageView;
    m_noDataTextView = m_ui->noDataTextView;
    m_canClickText = m_ui->canClickText;
    m_uploadOKButton = m_ui->uploadOKButton;
    m_uploadCancelButton = m_ui->uploadCancelButton;
    m_uploadAlertView->setIsAlertView(true);
    m_uploadAlertView->hide();
    m_uploadAlertViewTitle->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue Bold"), 14));
    m_uploadAlertViewSubTitle->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    // The action strings are the names of the public slots below, so renaming a slot breaks its
    // button.
    m_uploadOKButton->setAction("uploadAlertViewOkButtonClick");
    m_uploadCancelButton->setAction("uploadAlertViewCancelButtonClick");
    m_canClickText->setDelegate(this);
    m_noDataTextView->setDelegate(this);

    // Each row's cell is a CLXSyncOutCellView whose delegate is this controller, so tick clicks
    // come back to cellSelectClick and changeDriveState.
    m_tree = new CLXDialogFolderTree(
        m_outLineScrollView,
        [this](QWidget* reusable, const CLXDriveModelPtr& model) {
            return CLXDialogFolderTree::cell<CLXSyncOutCellView>(reusable, model, this);
        },
        this);
}

CLXUploadAlertViewController::~CLXUploadAlertViewController()
{
    // The pending listing is dropped first, so it cannot answer into a tree that is being torn
    // down.
    m_tree->dropListing();
    // If a host that adopted the root has already destroyed it, the QPointer reads null and this
    // delete does nothing.
    delete m_root.data();
}

bool CLXUploadAlertViewController::isLoading() const
{
    return m_tree->isLoading();
}

CLXOutlineView* CLXUploadAlertViewController::outLineView() const
{
    return m_tree->view();
}

CLXFolderTreeModel* CLXUploadAlertViewController::treeModel() const
{
    return m_tree->model();
}

void CLXUploadAlertViewController::showUploadAlertViewWithSuperView(CLXAlertSuperView* host,
                                                                    const QStringList& uploadArr, bool isFolder,
                                                                    QObject* delegate,
                                                                    CLXBaseViewController* baseDelegate)
{
    if (!host || !m_root)
        return;
    // Each opening gets a new number, so a slide-out callback from an earlier close can see that
    // the panel has been reopened.
    ++m_opening;
    m_open = true;
    m_baseDelegate = baseDelegate;
    m_mainView = host;
    // While the panel is open, these two notifications carry true and "close"; close() posts false
    // and "open".
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("Disable_Enter_State"), nullptr, {}, true);
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("Enable_ChangeLanguage"), nullptr, {},
                                                         QStringLiteral("close"));
    host->raise();
    CLXLayer::layerFor(host);
    // The root is adopted by the host and covers it completely, from its top-left corner.
    m_root->setParent(host);
    m_root->setGeometry(QRect(QPoint(0, 0), host->size()));
    m_root->show();
    m_uploadAlertView->setBackground(SkinPalette(QStringLiteral("mainView_bgColor")));
    CLXDialogSlide::slideIn(m_root, m_uploadAlertView, kUploadOverhang);
    m_uploadAlertView->update();

    // A listing of an earlier opening answers no one.
    m_tree->dropListing();
    // Everything from the previous opening is cleared; the selection starts empty, and style()
    // then disables OK.
    m_targetCloudArr.clear();
    m_uploadArr.clear();
    m_selectedAryM.clear();
    if (const auto session = CLXCloudManager::singleton().driveManager()) {
        for (const auto& drive : session->driveArray()) {
            // A drive type unknown to the registry gives a null row and is still offered; only
            // null drives and drives flagged as social sources are skipped.
            const ProviderDescriptor* row = drive ? providerOf(drive->driveType()) : nullptr;
            // Social sources (photo libraries, feeds) take no uploads from here.
            if (!drive || (row && row->socialSource))
                continue;
            // The synthetic top row stands for the drive's root: id and document id "0", folder
            // type, and the drive id that the tree and topRowOf match on.
            auto top = std::make_shared<CLXDriveModel>();
            top->setItemIDOrPath(QStringLiteral("0"));
            top->setDocwsID(QStringLiteral("0"));
            top->setIsFolder(true);
            top->setFileTypeEnum(FileTypeCode::Folder);
            top->setDriveID(drive->driveID());
            CLXCloudEntity entity;
            CLXCloudEntity::setDriveDefultImage(*drive, entity);
            top->setIConimage(entity.image());
            // Name fallback: the drive's display name, then the default entity's name, then the
            // generic name for the drive type.
            QString name = drive->displayName();
            if (name.isEmpty())
                name = entity.name();
            if (name.isEmpty())
                name = TempHelper::getCloudName(drive->driveType());
            top->setFileName(name);
            m_targetCloudArr << top;
        }
    }
    m_delegate = delegate;
    m_uploadArr = uploadArr;

    // With no target drives, the tree is hidden and the no-data view offers to add a cloud.
    const bool any = !m_targetCloudArr.isEmpty();
    m_outLineScrollView->setVisible(any);
    m_noDataView->setVisible(!any);

    // The resolver gives null for a drive that is no longer bound. The hook sets each listed row's
    // parent id to the id of the folder it was listed under, and returns true for every row.
    m_tree->open(
        m_targetCloudArr,
        [](const CLXDriveModelPtr& folder) {
            const auto drive = linkedDrive(folder->driveID());
            return drive ? CLXCloudManager::singleton().getCloudManager(drive) : nullptr;
        },
        [](const CLXDriveModelPtr& folder, const CLXDriveModelPtr& listed) {
            listed->setParentID(folder->itemIDOrPath());
            return true;
        });
    if (any)
        outLineView()->selectionModel()->select(treeModel()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // style() runs last and disables OK, so an opening always starts with nothing to confirm.
    style(isFolder);
}

void CLXUploadAlertViewController::style(bool isFolder)
{
    m_uploadAlertViewTitle->setText(LocalizedText(isFolder ? QStringLiteral("UploadControlFolder_Title")
                                                           : QStringLiteral("UploadControlFile_Title")));
    m_uploadAlertViewSubTitle->setText(LocalizedText(isFolder ? QStringLiteral("UploadControlFolder_Tips")
                                                              : QStringLiteral("UploadControlFile_Tips")));
    setColor(m_uploadAlertViewTitle, "text_normalColor");
    setColor(m_uploadAlertViewSubTitle, "text_normalColor");
    m_borderView->setHasCorner(true);
    m_borderView->setCornerRadius(3);
    m_borderView->setBorderColor(SkinPalette(QStringLiteral("tableView_select_color")));
    const QString help = LocalizedText(QStringLiteral("SyncFilesControl_Help"));
    const QColor link = SkinPalette(QStringLiteral("text_click_normalColor"));
    const QColor enter = SkinPalette(QStringLiteral("text_click_enterColor"));
    const QColor down = SkinPalette(QStringLiteral("text_click_downColor"));
    // The whole help string is the link, and textView matches it by the same localized text.
    m_canClickText->setNormalString(help, help, help, QString(), link, link, enter, down,
                                    DesignFonts::font(QStringLiteral("Helvetica Neue"), 14));
    m_canClickText->setReadOnly(true);
    const QString add = LocalizedText(QStringLiteral("NoData_SyncTargetView_add"));
    m_noDataTextView->setAlignment(Qt::AlignHCenter);
    // Only the trailing "add" text is a link; textView compares clicks against that same localized
    // string, so the keys here and there must change together.
    m_noDataTextView->setNormalString(LocalizedText(QStringLiteral("NoData_SyncTargetView_title")) + QLatin1Char(' ')
                                          + add,
                                      add, add, QString(), SkinPalette(QStringLiteral("text_normalColor")), link,
                                      enter, down, DesignFonts::font(QStringLiteral("Helvetica Neue"), 13));
    m_noDataTextView->setReadOnly(true);
    LabelImage::set(m_noDataImageView, Bundle::imageNamed(QStringLiteral("nodata_addcloud")));
    CLXDialogButtons::styleOk(m_uploadOKButton, LocalizedText(QStringLiteral("Mouse_Right_Menu_3")), this);
    CLXDialogButtons::styleCancel(m_uploadCancelButton, LocalizedText(QStringLiteral("Button_Cancel")), this);
    CLXDialogButtons::place(m_uploadAlertView, m_uploadOKButton, m_uploadCancelButton);
    m_uploadOKButton->setEnabled(false);
    m_uploadOKButton->update();
}

// ---------------------------------------------------------------- tree

CLXDriveModelPtr CLXUploadAlertViewController::topRowOf(const CLXDriveModelPtr& row) const
{
    for (const auto& top : m_targetCloudArr) {
        if (top->driveID() == row->driveID())
            return top;
    }
    return nullptr;
}

void CLXUploadAlertViewController::changeDriveState(const CLXDriveModelPtr& model, CLXSyncOutCellView* cellView)
{
    // Clicks are ignored while a listing is in progress. Otherwise the cell's tick is copied into
    // the model before the tree spreads the change.
    if (!model || isLoading())
        return;
    if (cellView)
        model->setCheckState(cellView->checkButton()->state());
    m_tree->changeDriveState(model, nullptr);
}

void CLXUploadAlertViewController::cellSelectClick(CLXCheckButton* checkButton, CLXSyncOutCellView* cellView)
{
    const CLXDriveModelPtr m = cellView ? cellView->model() : nullptr;
    if (!m || !checkButton)
        return;
    m->setCheckState(checkButton->state());
    // One folder per cloud: every other tick of this cloud goes, except below the ticked row.
    if (const CLXDriveModelPtr top = topRowOf(m)) {
        // Rows are compared by itemIDOrPath, not by pointer. Example: top T holds A (with A1) and
        // B. Ticking A clears T and B; A is skipped, so the walk never enters A's subtree and A1
        // keeps its tick. Ticking T clears every row below it.
        const QString id = m->itemIDOrPath();
        if (top->itemIDOrPath() != id)
            top->setCheckState(0);
        std::function<void(const CLXDriveModelPtr&)> clear = [&](const CLXDriveModelPtr& folder) {
            for (const auto& child : folder->children()) {
                if (!child || child->itemIDOrPath() == id)
                    continue;
                child->setCheckState(0);
                clear(child);
            }
        };
        clear(top);
    }
    // Every row is repainted after the selection is rebuilt, because ticks cleared elsewhere in
    // the tree must also redraw.
    rebuildSelection();
    refreshRows();
    m_uploadOKButton->setEnabled(!m_selectedAryM.isEmpty());
    m_uploadOKButton->update();
}

void CLXUploadAlertViewController::rebuildSelection()
{
    // Only state 1 counts as ticked. A ticked top row is taken alone and its descendants are not
    // examined; otherwise every ticked row below the top is taken, in depth-first order.
    m_selectedAryM.clear();
    for (const auto& top : m_targetCloudArr) {
        if (top->checkState() == 1) {
            m_selectedAryM << top;
            continue;
        }
        eachBelow(top, [this](const CLXDriveModelPtr& row) {
            if (row->checkState() == 1)
                m_selectedAryM << row;
        });
    }
}

void CLXUploadAlertViewController::refreshRows()
{
    for (const auto& top : m_targetCloudArr) {
        // Every top row and every listed row below it is notified, ticked or not, so the cost
        // grows with the number of listed rows.
        treeModel()->modelChanged(top.get());
        eachBelow(top, [this](const CLXDriveModelPtr& row) { treeModel()->modelChanged(row.get()); });
    }
}

// ---------------------------------------------------------------- answers

void CLXUploadAlertViewController::close()
{
    // A second close, or a close while nothing is open, does nothing.
    if (!m_open)
        return;
    m_open = false;
    m_tree->dropListing();
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("Disable_Enter_State"), nullptr, {}, false);
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("Enable_ChangeLanguage"), nullptr, {},
                                                         QStringLiteral("open"));
    // The callback holds only a guarded pointer and the opening number. It returns early if the
    // controller is gone, or if a newer opening has reopened the panel during the slide.
    QPointer<CLXUploadAlertViewController> self(this);
    const quint64 opening = m_opening;
    CLXDialogSlide::slideOut(m_root, m_uploadAlertView, [self, opening] {
        // A new opening during the slide keeps its panel.
        if (!self || self->m_opening != opening || self->m_open || !self->m_root)
            return;
        // The root is detached but kept; the next opening reparents it and the destructor deletes
        // it.
        self->m_uploadAlertView->hide();
        self->m_root->setParent(nullptr);
    });
}

void CLXUploadAlertViewController::uploadAlertViewCancelButtonClick(QObject*)
{
    close();
}

std::pair<QString, QString> CLXUploadAlertViewController::uploadTarget(const QString& driveType,
                                                                       const CLXDriveModelPtr& target)
{
    // Examples: a Dropbox target with an empty path gives ("0", "0"), and one with path /Docs
    // gives ("/Docs", "0"). An iCloud Drive top row gives ("0", "0") from its synthetic ids. Any
    // other or unknown type gives (item id, "0").
    const ProviderDescriptor* row = providerOf(driveType);
    const ProviderKind kind = row ? row->kind : ProviderKind::None;
    if (kind == ProviderKind::Dropbox)
        return {target->filePath().isEmpty() ? QStringLiteral("0") : target->filePath(), QStringLiteral("0")};
    if (kind == ProviderKind::ICloudDrive)
        return {target->itemIDOrPath(), target->docwsID()};
    return {target->itemIDOrPath(), QStringLiteral("0")};
}

void CLXUploadAlertViewController::uploadAlertViewOkButtonClick(QObject*)
{
    // This covers a second click after closing and an empty selection.
    if (!m_open || m_selectedAryM.isEmpty())
        return;
    // Closing first is possible because the Preparation copies the paths and delegates below and
    // never reads the dialog again.
    close();
    auto preparation = std::make_shared<Preparation>();
    preparation->paths = m_uploadArr;
    preparation->page = m_baseDelegate;
    preparation->display = m_delegate;
    for (const auto& target : m_selectedAryM) {
        const auto drive = linkedDrive(target->driveID());
        const auto manager = drive ? CLXCloudManager::singleton().getCloudManager(drive) : nullptr;
        // A target whose drive is no longer bound, or which has no manager, is dropped without
        // notice.
        if (!manager)
            continue;
        Preparation::Target t;
        t.driveID = drive->driveID();
        t.driveType = drive->driveType();
        std::tie(t.uploadParent, t.uploadDocwsID) = uploadTarget(t.driveType, target);
        t.manager = manager;
        preparation->targets << t;
    }
    // The analysis entry stays visible until the delayed step in handOver removes it.
    preparation->entity = CLXBaseViewController::makeAnalysisEntity();
    if (m_baseDelegate)
        m_baseDelegate->showAnalysisEntity(preparation->entity);
    // handOver runs on a background queue and touches only the Preparation, which the lambda keeps
    // alive.
    Dispatch::dispatchGlobal([preparation] { handOver(preparation); });
}

void CLXUploadAlertViewController::handOver(const std::shared_ptr<Preparation>& preparation)
{
    // The rows are prepared once, then copied for each target, so no row object is shared between
    // two managers.
    const DriveItemList prepared =
        CLXBaseViewController::prepareUploadRows(preparation->paths, preparation->entity);
    for (const auto& target : preparation->targets) {
        // Each target gets rows of its own.
        DriveItemList copies;
        copies.reserve(prepared.size());
        for (const auto& item : prepared) {
            const auto model = std::static_pointer_cast<CLXDriveModel>(item);
            auto copy = std::make_shared<CLXDriveModel>();
            copy->setFileName(model->fileName());
            copy->setLocalPath(model->localPath());
            copy->setIsFolder(model->isFolder());
            copy->setFileTypeEnum(model->fileTypeEnum());
            copy->setTransferImage(model->transferImage());
            copy->setFileSize(model->fileSize());
            copy->setUploadParent(target.uploadParent);
            copy->setUploadDocwsID(target.uploadDocwsID);
            copy->setDriveID(target.driveID);
            copy->setDriveType(target.driveType);
            copies.push_back(copy);
        }
        // The rows go back to the main thread. The weak manager is locked there, so a manager
        // released in the meantime gets nothing, although the transfer list still receives the
        // rows.
        Dispatch::dispatchMain([copies, manager = target.manager] {
            if (copies.empty())
                return;
            // The transfer list shows the rows before the manager starts them.
            if (auto* receiver = CLXBaseViewController::transferReceiver())
                receiver->addNewUploadAry(copies);
            if (auto m = manager.lock())
                m->uploadItems(copies);
        });
    }
    // The count is the size of one prepared list: two targets with 3 rows each still show a tip of
    // 3.
    const int count = int(prepared.size());
    Dispatch::dispatchAfter(std::chrono::milliseconds(tipDelayMs), [preparation, count] {
        if (preparation->page)
            preparation->page->removeAnalysisEntity(preparation->entity);
        // Resetting releases the Preparation's hold on the entity once it is off the page.
        preparation->entity.reset();
        // If the display is gone or is not a CLXPageDisplayDelegate, the cast gives null and no
        // tip is shown.
        if (auto* display = dynamic_cast<CLXPageDisplayDelegate*>(preparation->display.data()))
            display->showTransferTipViewWithCount(count, false);
    });
}

bool CLXUploadAlertViewController::textView(CLXCanClickText*, const QString& link, int)
{
    // The add link closes the dialog before asking the main view to open the add-cloud page.
    if (link == LocalizedText(QStringLiteral("NoData_SyncTargetView_add"))) {
        close();
        if (auto* display = dynamic_cast<CLXPageDisplayDelegate*>(m_delegate.data()))
            display->goToAddCloudView();
    } else if (link == LocalizedText(QStringLiteral("SyncFilesControl_Help"))) {
        // Only a secure web page opens, whatever the string table says.
        const QUrl address(LocalizedText(QStringLiteral("learMore_url")));
        if (CLXCanClickText::isOpenableAddress(address))
            Workspace::openURL(address);
    }
    // Every click reports true, including a link that matches neither string.
    return true;
}
