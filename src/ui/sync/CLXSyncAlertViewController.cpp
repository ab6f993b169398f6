/*
 * Runs the first step of the sync task editor: a panel slid over the main view where the user
 * picks source items and one target folder. The form lives in a parentless root widget that
 * attachTo puts over a host and the slide-out detaches again. Sources come either as a handed-in
 * list shown in a flat table, or from folder trees of one cloud or of all linked clouds. Tree
 * children are listed on demand through CLXFolderListing and appended in parts. Clicks update
 * check states, the chosen list m_selectedAryM and m_targetItem, and afterClick sets the OK
 * button. m_opening and m_listings tie each late answer to the opening and folder that asked for
 * it.
 */
#include "ui/sync/CLXSyncAlertViewController.h"

#include "ui_CLXSyncAlertViewController.h"

#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/CLXDriveModel.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/SkinPalette.h"
#include "core/TempHelper.h"
#include "hub/CLXCloudEntity.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXOfflineTaskManager.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXFolderTreeModel.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXLayer.h"
#include "ui/controls/CLXOutlineTriangleView.h"
#include "ui/controls/CLXOutlineView.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LabelImage.h"
#include "ui/dialogs/CLXAlertTableRowView.h"
#include "ui/dialogs/CLXDialogButtons.h"
#include "ui/dialogs/CLXDialogSlide.h"
#include "ui/dialogs/CLXFolderListing.h"
#include "ui/sync/SyncEditorSupport.h"

#include <QAbstractListModel>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

using namespace SyncEditorSupport;

// The task service holds its listener weakly; this one outlives no editor.
struct CLXSyncAlertViewController::Delivery : TaskDeliveryDelegate {
    // Becomes null when the controller is destroyed, so later deliveries are dropped.
    QPointer<CLXSyncAlertViewController> owner;
    void taskDeliverySuccess(const QString& channel) override
    {
        if (owner)
            owner->taskDeliverySuccess(channel);
    }
    void taskDeliveryFailed(const QString& message) override
    {
        if (owner)
            owner->taskDeliveryFailed(message);
    }
};

// The handed-in items of list mode, one row each.
class CLXSyncAlertViewController::SelectedListModel : public QAbstractListModel {
public:
    // Holds a pointer to the controller's list, not a copy; the list changes outside the model, so
    // reload must follow each change.
    explicit SelectedListModel(const QList<CLXDriveModelPtr>* rows, QObject* parent)
        : QAbstractListModel(parent), m_rows(rows)
    {
    }
    // Flat list: only the invisible root has rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows->size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the display role has data; a row past the end gives nothing and a null item an
        // empty name.
        if (!index.isValid() || index.row() >= m_rows->size() || role != Qt::DisplayRole)
            return {};
        const auto& m = m_rows->at(index.row());
        return m ? m->displayName() : QString();
    }
    void reload()
    {
        // A full reset, since changes to the list are not reported row by row.
        beginResetModel();
        endResetModel();
    }

private:
    const QList<CLXDriveModelPtr>* m_rows;
};

CLXSyncAlertViewController::CLXSyncAlertViewController(QObject* parent)
    : QObject(parent), m_ui(std::make_unique<Ui::CLXSyncAlertViewController>()),
      m_clock([] { return QDateTime::currentDateTime(); }),
      m_zone(QTimeZone::systemTimeZone())
{
    auto delivery = std::make_shared<Delivery>();
    delivery->owner = this;
    m_delivery = delivery;
    // Parentless until attachTo gives it the host; the slide-out takes it away again and the
    // destructor deletes it.
    m_root = new QWidget;
    m_ui->setupUi(m_root);
    m_syncAlertView = m_ui->syncAlertView;
    m_syncSettingAlertView = m_ui->syncSettingAlertView;
    m_taskCompleteView = m_ui->taskCompleteView;
    for (auto* panel : {m_syncAlertView, m_syncSettingAlertView, m_taskCompleteView}) {
        panel->setIsAlertView(true);
        panel->hide();
    }

    m_outLineView1 = new CLXOutlineView;
    m_outLineView2 = new CLXOutlineView;
    m_sourceModel = new CLXFolderTreeModel(this);
    m_targetModel = new CLXFolderTreeModel(this);
    // Both trees get the same setup; the source tree reads m_sourceModel and the target tree
    // m_targetModel, and cells come from viewForRow here.
    const std::pair<CLXOutlineView*, CLXScrollView*> trees[] = {{m_outLineView1, m_ui->scrollView1},
                                                               {m_outLineView2, m_ui->scrollView2}};
    for (const auto& [tree, scroll] : trees) {
        scroll->setDocumentView(tree);
        scroll->setListener(tree);
        tree->setModel(tree == m_outLineView1 ? m_sourceModel : m_targetModel);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setFocusPolicy(Qt::NoFocus);
        tree->setViewSource(this);
    }
    m_normalTableView = new CLXCustomTableView;
    // The list-mode table shows m_selectedAryM directly through this model.
    m_listModel = new SelectedListModel(&m_selectedAryM, this);
    m_normalTableView->setModel(m_listModel);
    m_normalTableView->setRowHeight(32);
    m_normalTableView->horizontalHeader()->hide();
    m_normalTableView->verticalHeader()->hide();
    m_normalTableView->horizontalHeader()->setStretchLastSection(true);
    m_normalTableView->setFocusPolicy(Qt::NoFocus);
    m_normalTableView->setViewSource(this);
    m_ui->scrollView3->setDocumentView(m_normalTableView);
    m_ui->scrollView3->setListener(m_normalTableView);

    // The strings match the names of the handlers below.
    m_ui->syncAlertViewOkBtn->setAction("syncAlertOkBtnClick");
    m_ui->syncAlertViewCancelBtn->setAction("syncAlertCancelBtnClick");
    m_ui->syncAlertViewTextView->setDelegate(this);
    m_ui->rightNoDataTextView->setDelegate(this);
    setUpSettingsStep();
}

CLXSyncAlertViewController::~CLXSyncAlertViewController()
{
    // Dropping the waiting listings makes any answer still on its way find nothing in
    // listingArrived.
    m_listings.clear();
    if (m_devPopover)
        delete m_devPopover.data();
    // The text views stop pointing here before the root, their parent, is deleted.
    m_ui->syncAlertViewTextView->setDelegate(nullptr);
    m_ui->rightNoDataTextView->setDelegate(nullptr);
    m_ui->syncSettingAlertTextView->setDelegate(nullptr);
    // m_root is a QPointer: if the root is already gone, data() is null and nothing is deleted.
    delete m_root.data();
}

void CLXSyncAlertViewController::setClock(std::function<QDateTime()> clock, const QTimeZone& zone)
{
    // Replaces the defaults set in the constructor: the current local time and the system time
    // zone.
    m_clock = std::move(clock);
    m_zone = zone;
}

CLXSyncAlertDelegate* CLXSyncAlertViewController::display() const
{
    // Null when the delegate is gone or does not implement CLXSyncAlertDelegate.
    return dynamic_cast<CLXSyncAlertDelegate*>(m_delegate.data());
}

// ---------------------------------------------------------------- frame

void CLXSyncAlertViewController::setupAlertRect(QWidget* panel)
{
    // Only bordered panels take the background colour.
    if (auto* p = qobject_cast<CLXBorderRectAndColorView*>(panel))
        p->setBackground(SkinPalette(QStringLiteral("mainView_bgColor")));
    CLXLayer::layerFor(panel);
    if (m_root)
        panel->setGeometry(CLXDialogSlide::waitingFrame(m_root->size(), panel->size()));
}

void CLXSyncAlertViewController::loadAlertView(QWidget* host, QWidget* panel)
{
    if (!host || !panel || !m_root)
        return;
    // Language changes stay off while a panel is up; unloadAlertView posts "open" to allow them
    // again.
    postNotification(QStringLiteral("Enable_ChangeLanguage"), QStringLiteral("close"));
    setupAlertRect(panel);
    CLXDialogSlide::slideIn(m_root, panel, kOverhang);
}

void CLXSyncAlertViewController::unloadAlertView(QWidget* panel)
{
    if (!panel || !m_root)
        return;
    // Cleared before the slide, so the completion below can tell whether a new opening began
    // meanwhile.
    m_open = false;
    m_awaitingDelivery = false;
    // Late listings of this session are ignored from now on.
    m_listings.clear();
    postNotification(QStringLiteral("Enable_ChangeLanguage"), QStringLiteral("open"));
    QPointer<CLXSyncAlertViewController> self(this);
    QPointer<QWidget> guard(panel);
    CLXDialogSlide::slideOut(m_root, panel, [self, guard] {
        // An opening during the slide keeps the editor up.
        if (!self || self->m_open || !self->m_root)
            return;
        if (guard)
            guard->hide();
        // The root leaves the host; the next attachTo gives it back.
        self->m_root->hide();
        self->m_root->setParent(nullptr);
    });
}

void CLXSyncAlertViewController::setButtonFrameWithOkButton(CLXGradientLook* ok, CLXGradientLook* cancel,
                                                            QWidget* panel)
{
    CLXDialogButtons::place(panel, ok, cancel);
}

void CLXSyncAlertViewController::attachTo(QWidget* host)
{
    // Kept as m_mainView, which the next step is opened over.
    m_mainView = host;
    CLXLayer::layerFor(host);
    host->raise();
    host->show();
    m_root->setParent(host);
    // The root covers the whole host at its current size.
    m_root->setGeometry(QRect(QPoint(0, 0), host->size()));
    m_root->show();
    m_root->raise();
}

// ---------------------------------------------------------------- opening step 1

CLXDriveModelPtr CLXSyncAlertViewController::makeRoot(const std::shared_ptr<BaseDrive>& drive, bool isTarget) const
{
    // A synthetic root folder for one cloud, with id "0". drive is dereferenced, so it must not be
    // null; the drive type is set only on target roots.
    auto root = std::make_shared<CLXDriveModel>();
    root->setItemIDOrPath(QStringLiteral("0"));
    root->setDocwsID(QStringLiteral("0"));
    root->setIsFolder(true);
    root->setFileTypeEnum(FileTypeCode::Folder);
    root->setDriveID(drive->driveID());
    CLXCloudEntity entity;
    CLXCloudEntity::setDriveDefultImage(*drive, entity);
    root->setIConimage(entity.image());
    QString name = drive->displayName();
    // A drive without a display name is named after its cloud type.
    if (name.isEmpty())
        name = TempHelper::getCloudName(drive->driveType());
    root->setFileName(name);
    if (isTarget)
        root->setDriveType(drive->driveType());
    return root;
}

void CLXSyncAlertViewController::showSyncAlertViewWithBaseManager(const std::shared_ptr<BaseDrive>& drive,
                                                                  const QList<CLXDriveModelPtr>& items, QWidget* host,
                                                                  QObject* delegate)
{
    if (!host || !m_root)
        return;
    // Disable_Enter_State is posted with true here and with false when step 1 ends by OK or
    // Cancel.
    postNotification(QStringLiteral("Disable_Enter_State"), true);
    m_open = true;
    // Each opening gets a new number; parts still being appended for an earlier one stop once they
    // see it changed.
    ++m_opening;
    m_awaitingDelivery = false;
    m_settingsLeaving = false;
    // Listings of an earlier opening answer no one.
    m_listings.clear();
    // m_isSelectiCoud starts from the opened cloud, and afterClick recomputes it.
    m_openedOnICloud = drive && isICloud(drive->driveType());
    m_isSelectiCoud = m_openedOnICloud;
    m_baseManager = drive ? CLXCloudManager::singleton().getCloudManager(drive) : nullptr;
    m_baseDrive = drive;
    m_isEditSync = false;
    m_editDic.clear();

    attachTo(host);
    m_syncSettingAlertView->hide();
    m_taskCompleteView->hide();
    loadAlertView(host, m_syncAlertView);
    m_syncAlertView->update();

    m_selectedAryM.clear();
    m_sourceCloudArr.clear();
    m_targetCloudArr.clear();
    m_targetCloudTempArr.clear();
    m_targetDataArr.clear();
    m_targetItem.reset();
    m_allClouds = false;

    const auto drives = linkedDrives();
    // Targets are every linked drive except the source and social sources, each as a fresh root,
    // so the two trees never share a node.
    auto buildTargets = [&](const QString& sourceID) {
        for (const auto& d : drives) {
            if (d->driveID() == sourceID || isSocialSource(d->driveType()))
                continue;
            m_targetCloudArr << makeRoot(d, true);
        }
    };
    const QString sourceID = m_baseManager && m_baseManager->baseDrive() ? m_baseManager->baseDrive()->driveID()
                                                                         : QString();
    // List mode: the handed-in items fill the table in place of the source tree.
    const bool listMode = !items.isEmpty();
    m_syncArr = items;
    if (listMode) {
        m_selectedAryM = items;
        setSourceHeading();
        m_ui->outLineBgView->update();
    } else {
        sourceGoalLabel()->setText(LocalizedText(QStringLiteral("SyncFilesControl_SourceTitle")));
    }
    m_ui->scrollView3->setVisible(listMode);
    m_ui->scrollView1->setVisible(!listMode);
    if (m_baseManager) {
        // The cloud's own root: shown in tree mode, kept for an emptied list.
        auto root = makeRoot(drive, false);
        root->setShowType(CLXOutlineTriangleView::Loading);
        m_sourceCloudArr << root;
        buildTargets(sourceID);
    } else if (!listMode) {
        m_allClouds = true;
        for (const auto& d : drives)
            m_sourceCloudArr << makeRoot(d, false);
        buildTargets(QString());
        m_targetCloudTempArr = m_targetCloudArr;
    }
    m_delegate = delegate;
    showRightSide();
    m_sourceModel->setRoots(m_sourceCloudArr);
    m_targetModel->setRoots(m_targetCloudArr);
    m_listModel->reload();
    // Each tree starts with its first row selected.
    for (auto* tree : {m_outLineView1, m_outLineView2}) {
        if (tree->model()->rowCount() > 0)
            tree->selectionModel()->select(tree->model()->index(0, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    styleStepOne();
    // In single-cloud tree mode the root is Loading, so this asks for its first listing at once.
    if (!listMode && !m_allClouds && !m_sourceCloudArr.isEmpty())
        changeDriveState(m_sourceCloudArr.first(), nullptr);
}

void CLXSyncAlertViewController::setSourceHeading()
{
    sourceGoalLabel()->setText(countText(int(m_selectedAryM.size())));
}

void CLXSyncAlertViewController::styleStepOne()
{
    setLabelColor(m_ui->syncAlertViewTitle, "text_normalColor");
    setLabelColor(m_ui->syncAlertViewSubTitle, "text_normalColor");
    setLabelColor(m_ui->sourceGoalLabel, "text_explainColor");
    setLabelColor(m_ui->targetSourceLabel, "text_explainColor");
    setLabelColor(m_ui->syncArrowLabel, "text_normalColor");
    m_ui->syncAlertViewTitle->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue Bold"), 14));
    m_ui->syncAlertViewTitle->setText(LocalizedText(QStringLiteral("SyncFilesControl_Title")));
    m_ui->syncAlertViewSubTitle->setText(LocalizedText(QStringLiteral("SyncFilesControl_Tip")));
    m_ui->targetSourceLabel->setText(LocalizedText(QStringLiteral("SyncFilesControl_TargetTitle")));
    m_ui->syncArrowLabel->setText(LocalizedText(QStringLiteral("SyncFilesControl_Sync")));
    LabelImage::set(m_ui->syncArrowImageView, Bundle::imageNamed(QStringLiteral("sync_arrow")));
    for (auto* bg : {m_ui->tableBgView1, m_ui->tableBgView2}) {
        bg->setHasCorner(true);
        bg->setCornerRadius(3);
        bg->setBorderColor(SkinPalette(QStringLiteral("tableView_select_color")));
        bg->update();
    }
    LabelImage::set(m_ui->rightNoDataImageView, Bundle::imageNamed(QStringLiteral("nodata_sync")));
    const QString add = LocalizedText(QStringLiteral("NoData_SyncTargetView_add"));
    const QColor link = SkinPalette(QStringLiteral("text_click_normalColor"));
    const QColor enter = SkinPalette(QStringLiteral("text_click_enterColor"));
    const QColor down = SkinPalette(QStringLiteral("text_click_downColor"));
    m_ui->rightNoDataTextView->setAlignment(Qt::AlignHCenter);
    m_ui->rightNoDataTextView->setNormalString(
        LocalizedText(QStringLiteral("NoData_SyncTargetView_Tip")) + QLatin1Char(' ') + add, add, add, QString(),
        SkinPalette(QStringLiteral("text_normalColor")), link, enter, down,
        DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    m_ui->rightNoDataTextView->setReadOnly(true);
    setHelpLink(m_ui->syncAlertViewTextView);
    CLXDialogButtons::styleOk(m_ui->syncAlertViewOkBtn, LocalizedText(QStringLiteral("Button_Next")), this);
    CLXDialogButtons::styleCancel(m_ui->syncAlertViewCancelBtn, LocalizedText(QStringLiteral("Button_Cancel")),
                                  this);
    // Stays off until afterClick finds both a chosen item and a target.
    m_ui->syncAlertViewOkBtn->setEnabled(false);
    setButtonFrameWithOkButton(m_ui->syncAlertViewOkBtn, m_ui->syncAlertViewCancelBtn, m_syncAlertView);
}

void CLXSyncAlertViewController::showRightSide()
{
    // Without targets, the no-data view with its add link replaces the target tree.
    const bool any = !m_targetCloudArr.isEmpty();
    m_ui->scrollView2->setVisible(any);
    m_ui->rightNoDataView->setVisible(!any);
}

// ---------------------------------------------------------------- trees

bool CLXSyncAlertViewController::isSourceModel(const CLXDriveModelPtr& model) const
{
    // A node counts as a source node when the source model finds it; source and target roots are
    // separate objects.
    return model && m_sourceModel->indexOf(model.get()).isValid();
}

QWidget* CLXSyncAlertViewController::viewForRow(QWidget* view, const QModelIndex& index, QWidget* reusable)
{
    if (view == m_normalTableView) {
        auto* cell = qobject_cast<CLXSyncNormalCell*>(reusable);
        if (!cell)
            cell = new CLXSyncNormalCell;
        cell->setCellRow(index.row());
        cell->setDelegate(this);
        // A row past the end of the list gets no model.
        cell->setModel(index.row() < m_selectedAryM.size() ? m_selectedAryM.at(index.row()) : nullptr);
        return cell;
    }
    auto* cell = qobject_cast<CLXSyncOutCellView*>(reusable);
    if (!cell)
        cell = new CLXSyncOutCellView;
    // Cells are named by tree: OutlineCell1 for the source, OutlineCell2 for the target.
    cell->setObjectName(view == m_outLineView1 ? QStringLiteral("OutlineCell1") : QStringLiteral("OutlineCell2"));
    cell->setDelegate(this);
    auto* model = view == m_outLineView1 ? m_sourceModel : m_targetModel;
    cell->setModel(model->modelAt(index));
    return cell;
}

std::unique_ptr<CLXTableRowView> CLXSyncAlertViewController::rowViewForRow(QWidget*, const QModelIndex&)
{
    return std::make_unique<CLXAlertTableRowView>();
}

void CLXSyncAlertViewController::changeDriveState(const CLXDriveModelPtr& model, CLXSyncOutCellView* cellView)
{
    if (!model)
        return;
    const bool isSource = isSourceModel(model);
    CLXFolderTreeModel* treeModel = isSource ? m_sourceModel : m_targetModel;
    CLXOutlineView* tree = isSource ? m_outLineView1 : m_outLineView2;
    const QModelIndex index = treeModel->indexOf(model.get());
    if (!index.isValid())
        return;
    // The node's show type decides the click. Loading asks for a listing and Expanded collapses.
    // Collapsed expands when children are loaded, otherwise it goes back to Loading and lists.
    // Other types do nothing.
    switch (model->showType()) {
    case CLXOutlineTriangleView::Loading:
        requestListing(model, isSource);
        break;
    case CLXOutlineTriangleView::Expanded:
        tree->collapse(index);
        model->setShowType(CLXOutlineTriangleView::Collapsed);
        break;
    case CLXOutlineTriangleView::Collapsed:
        if (model->hasLoadchid()) {
            tree->expand(index);
            model->setShowType(CLXOutlineTriangleView::Expanded);
        } else {
            model->setShowType(CLXOutlineTriangleView::Loading);
            requestListing(model, isSource);
        }
        break;
    default: break;
    }
    // The row repaints in every case, including those that only start a listing.
    treeModel->modelChanged(model.get());
}

void CLXSyncAlertViewController::requestListing(const CLXDriveModelPtr& folder, bool isSource)
{
    // At most one listing per folder is in flight; clicks while it loads are ignored.
    if (m_listings.contains(folder.get()))
        return;
    const auto drive = linkedDrive(folder->driveID());
    const auto manager = drive ? CLXCloudManager::singleton().getCloudManager(drive) : nullptr;
    if (!manager) {
        // Nothing can list it: no triangle rather than a wheel that never stops.
        folder->setShowType(CLXOutlineTriangleView::NoChildren);
        return;
    }
    QPointer<CLXSyncAlertViewController> self(this);
    const std::weak_ptr<CLXDriveModel> weakFolder = folder;
    // The folder waits before asking: a manager may answer within the call.
    m_listings.insert(folder.get(), nullptr);
    auto listing = CLXFolderListing::ask(manager, folder->itemIDOrPath(),
                                         [self, weakFolder, isSource](bool ok, const CLXDriveModelList& rows) {
                                             const auto f = weakFolder.lock();
                                             if (self && f)
                                                 self->listingArrived(f, isSource, ok, rows);
                                         });
    // A manager that answered inside ask has already removed the entry, so the returned listing is
    // stored only while the folder still waits.
    const auto waiting = m_listings.find(folder.get());
    if (waiting != m_listings.end())
        *waiting = listing;
}

void CLXSyncAlertViewController::listingArrived(const CLXDriveModelPtr& folder, bool isSource, bool ok,
                                                const CLXDriveModelList& rows)
{
    // Only the listing this folder still waits for counts.
    if (!m_listings.contains(folder.get()))
        return;
    // Removing the entry makes this the folder's one answer, and a later click can ask again.
    m_listings.remove(folder.get());
    CLXFolderTreeModel* treeModel = isSource ? m_sourceModel : m_targetModel;
    CLXOutlineView* tree = isSource ? m_outLineView1 : m_outLineView2;
    // On failure the folder shows as expanded with no children and is not marked loaded. Its first
    // click then collapses it, and its second asks again.
    if (!ok) {
        folder->setHasLoadchid(false);
        folder->setShowType(CLXOutlineTriangleView::Expanded);
        treeModel->modelChanged(folder.get());
        return;
    }
    // Rows go in by parts, a turn of the event loop each, so a large folder keeps the
    // window answering; the folder counts as listed from the first part on. Each row
    // becomes the editor's own copy as its part goes in.
    folder->setHasLoadchid(true);
    const quint64 opening = m_opening;
    QPointer<CLXSyncAlertViewController> self(this);
    CLXDriveModel* f = folder.get();
    const std::weak_ptr<CLXDriveModel> weakFolder = folder;
    treeModel->appendChildrenInParts(
        folder, rows,
        [f, isSource](const CLXDriveModelPtr& listed) -> CLXDriveModelPtr {
            // The target tree keeps folders only; the source tree also keeps files, as rows that
            // cannot open.
            const bool isFolder = listed->fileTypeEnum() == FileTypeCode::Folder;
            if (!isFolder && !isSource)
                return nullptr;
            const CLXDriveModelPtr row = copyRow(*listed);
            if (!isFolder)
                row->setShowType(CLXOutlineTriangleView::NoChildren);
            // Rows listed under a checked folder come checked.
            row->setCheckState(isSource && f->checkState() == 1 ? 1 : 0);
            if (row->driveID().isEmpty())
                row->setDriveID(f->driveID());
            row->setParentID(f->itemIDOrPath());
            return row;
        },
        [self, weakFolder, isSource, treeModel, tree](bool first, bool done) {
            const auto f = weakFolder.lock();
            if (!self || !f)
                return;
            // The show type is settled on the first part or at the end. A first part that kept no
            // rows leaves it unchanged until the end, when an empty folder becomes NoChildren. A
            // target folder holding only files ends that way, since its files are dropped.
            if (first || done) {
                const bool empty = f->children().isEmpty();
                if (!empty || done)
                    f->setShowType(empty ? CLXOutlineTriangleView::NoChildren : CLXOutlineTriangleView::Expanded);
                const QModelIndex index = treeModel->indexOf(f.get());
                if (index.isValid() && !empty)
                    tree->expand(index);
                treeModel->modelChanged(f.get());
            }
            // In all-clouds mode the flat target list is rebuilt once a target folder is fully
            // appended.
            if (done && !isSource && self->m_allClouds)
                self->rebuildTargetData();
        },
        [self, opening] { return self && self->m_opening == opening; });
}

void CLXSyncAlertViewController::cellSelectClick(CLXCheckButton* checkButton, CLXSyncOutCellView* cellView)
{
    const CLXDriveModelPtr model = cellView ? cellView->model() : nullptr;
    if (!model || !checkButton)
        return;
    // Any button state other than 1 is treated as 0.
    const int state = checkButton->state() == 1 ? 1 : 0;
    if (isSourceModel(model))
        sourceClick(model, state);
    else
        targetClick(model, state);
    afterClick();
}

void CLXSyncAlertViewController::sourceClick(const CLXDriveModelPtr& model, int state)
{
    model->setCheckState(state);
    // Checking keeps the choice inside one cloud: the clicked node and its subtree are checked,
    // and every other cloud's root is cleared with its subtree. Checking a folder in cloud B
    // therefore unchecks everything chosen in cloud A.
    if (state == 1) {
        for (const auto& root : m_sourceCloudArr) {
            if (root->driveID() == model->driveID())
                setStateDeep(model, 1);
            else
                setStateDeep(root, 0);
        }
    } else {
        setStateDeep(model, 0);
    }
    for (const auto& root : m_sourceCloudArr) {
        if (!root->children().isEmpty())
            summarise(root);
    }
    // The chosen list is rebuilt from the trees after each click, not edited in place.
    m_selectedAryM.clear();
    for (const auto& root : m_sourceCloudArr)
        collectChosen(root, m_selectedAryM);
    if (m_allClouds)
        adjustAllCloudTargets(model);
    refreshTree(m_sourceModel);
}

void CLXSyncAlertViewController::rebuildTargetData()
{
    // targetClick and firstChecked read this flat list, so it must follow every change to the
    // target tree.
    m_targetDataArr.clear();
    for (const auto& root : m_targetCloudArr)
        flatten(root, m_targetDataArr);
}

void CLXSyncAlertViewController::targetClick(const CLXDriveModelPtr& model, int state)
{
    // Flattened first, so rows listed since the last click are included.
    rebuildTargetData();
    if (state == 1) {
        // The same id in another cloud is another folder.
        for (const auto& m : m_targetDataArr)
            m->setCheckState(m->driveID() == model->driveID() && m->itemIDOrPath() == model->itemIDOrPath() ? 1 : 0);
    } else {
        // Unchecking clears only the clicked folder.
        model->setCheckState(0);
    }
    // Null when no target is checked, which keeps OK disabled.
    m_targetItem = firstChecked(m_targetDataArr);
    refreshTree(m_targetModel);
}

void CLXSyncAlertViewController::adjustAllCloudTargets(const CLXDriveModelPtr& model)
{
    // The source root of the clicked node's cloud.
    CLXDriveModelPtr root;
    for (const auto& r : m_sourceCloudArr) {
        if (r->driveID() == model->driveID()) {
            root = r;
            break;
        }
    }
    if (!root)
        return;
    // A cloud with anything chosen in it cannot be the target. Its root leaves the target list,
    // and the other clouds' roots come back if an earlier choice removed them. A restored root is
    // appended at the end of the list.
    if (root->checkState() != 0) {
        for (const auto& t : m_targetCloudTempArr) {
            if (t->driveID() == root->driveID()) {
                // Its cloud leaves the targets, and a folder chosen there with it.
                m_targetCloudArr.removeAll(t);
                setStateDeep(t, 0);
            } else if (!m_targetCloudArr.contains(t)) {
                m_targetCloudArr << t;
            }
        }
    } else {
        // Once nothing is chosen in the cloud, its own target root returns.
        for (const auto& t : m_targetCloudTempArr) {
            if (t->driveID() == root->driveID()) {
                if (!m_targetCloudArr.contains(t))
                    m_targetCloudArr << t;
                break;
            }
        }
    }
    setTargetRoots();
    rebuildTargetData();
    // The target can vanish with its cloud, leaving m_targetItem null.
    m_targetItem = firstChecked(m_targetDataArr);
    showRightSide();
}

void CLXSyncAlertViewController::setTargetRoots()
{
    m_targetModel->setRoots(m_targetCloudArr);
    // The new rows open where their folders were open.
    std::function<void(const CLXDriveModelPtr&)> reopen = [&](const CLXDriveModelPtr& m) {
        // Only open folders are walked, so children of a closed folder stay closed.
        if (m->showType() != CLXOutlineTriangleView::Expanded)
            return;
        m_outLineView2->expand(m_targetModel->indexOf(m.get()));
        for (const auto& c : m->children())
            reopen(c);
    };
    for (const auto& root : m_targetCloudArr)
        reopen(root);
}

void CLXSyncAlertViewController::refreshTree(CLXFolderTreeModel* model)
{
    // Rows on screen show their new state; the others read it when they scroll in.
    CLXOutlineView* tree = model == m_sourceModel ? m_outLineView1 : m_outLineView2;
    // Walks from the row at the top of the viewport down until a row starts below it; an empty
    // tree has no top row, so nothing is done.
    const int bottom = tree->viewport()->height();
    for (QModelIndex index = tree->indexAt(QPoint(1, 1)); index.isValid() && tree->visualRect(index).top() < bottom;
         index = tree->indexBelow(index))
        model->modelChanged(model->modelAt(index).get());
}

void CLXSyncAlertViewController::afterClick()
{
    // Recomputed at each click: the task runs on this Mac while either side is on iCloud Drive.
    bool flag = m_openedOnICloud;
    if (m_targetItem && isICloud(driveTypeOf(m_targetItem->driveID())))
        flag = true;
    // Only the first chosen item's cloud is checked.
    if (!m_selectedAryM.isEmpty() && m_selectedAryM.first()
        && isICloud(driveTypeOf(m_selectedAryM.first()->driveID())))
        flag = true;
    m_isSelectiCoud = flag;
    auto* ok = m_ui->syncAlertViewOkBtn;
    // The label reads Start when the task runs here and Next otherwise, and the buttons are placed
    // again after the label changes.
    CLXDialogButtons::styleOk(ok,
                              LocalizedText(flag ? QStringLiteral("SyncFileTaskControl_Start")
                                                 : QStringLiteral("Button_Next")),
                              this);
    setButtonFrameWithOkButton(ok, m_ui->syncAlertViewCancelBtn, m_syncAlertView);
    // OK needs both a chosen item and a target.
    ok->setEnabled(!m_selectedAryM.isEmpty() && m_targetItem);
    ok->update();
}

void CLXSyncAlertViewController::expandRootCell()
{
    // Only in single-cloud mode. The root goes through changeDriveState, so a root still Loading,
    // as after list mode, gets its first listing.
    if (!m_sourceCloudArr.isEmpty() && m_baseManager)
        changeDriveState(m_sourceCloudArr.first(), nullptr);
}

// ---------------------------------------------------------------- step 1 buttons

void CLXSyncAlertViewController::syncAlertOkBtnClick(QObject*)
{
    // Ignored after closing, or without both a source and a target.
    if (!m_open || m_selectedAryM.isEmpty() || !m_targetItem || !m_root)
        return;
    QPointer<CLXSyncAlertViewController> self(this);
    CLXDialogSlide::slideOut(m_root, m_syncAlertView, [self] {
        // Closing during the slide stops the next step.
        if (!self || !self->m_open)
            return;
        self->m_syncAlertView->hide();
        postNotification(QStringLiteral("Disable_Enter_State"), false);
        if (self->m_isSelectiCoud) {
            // The task runs on this Mac: no settings to choose.
            for (int tag = 1; tag <= 3; ++tag)
                self->syncItemView(tag)->setIsSelected(tag == 3);
            self->syncSettingAlertOkBtnClick(nullptr);
        } else {
            // Otherwise the settings step opens over the main view kept by attachTo.
            self->showSyncModeAlertViewWithSuperView(self->m_mainView, {});
        }
    });
}

void CLXSyncAlertViewController::syncAlertCancelBtnClick(QObject*)
{
    postNotification(QStringLiteral("Disable_Enter_State"), false);
    unloadAlertView(m_syncAlertView);
}

void CLXSyncAlertViewController::deleteSyncSelectedItemWithCurModel(const CLXDriveModelPtr& model)
{
    if (!model)
        return;
    // The item leaves both the shown list and m_syncArr.
    m_selectedAryM.removeAll(model);
    m_syncArr.removeAll(model);
    if (!m_selectedAryM.isEmpty()) {
        setSourceHeading();
        m_listModel->reload();
        return;
    }
    // An emptied list falls back to tree mode over the kept cloud root: OK goes off, the heading
    // returns to its title, and expandRootCell lists the root. Without a base manager the tree
    // stays empty.
    m_listModel->reload();
    m_ui->syncAlertViewOkBtn->setEnabled(false);
    m_ui->syncAlertViewOkBtn->update();
    sourceGoalLabel()->setText(LocalizedText(QStringLiteral("SyncFilesControl_SourceTitle")));
    m_sourceModel->setRoots(m_sourceCloudArr);
    m_ui->scrollView3->hide();
    m_ui->scrollView1->show();
    expandRootCell();
    m_syncArr.clear();
}

// ---------------------------------------------------------------- parts

QLabel* CLXSyncAlertViewController::sourceGoalLabel() const { return m_ui->sourceGoalLabel; }
// Each returns a widget of the form built in the constructor and changes nothing.
CLXScrollView* CLXSyncAlertViewController::listScrollView() const { return m_ui->scrollView3; }
CLXScrollView* CLXSyncAlertViewController::sourceScrollView() const { return m_ui->scrollView1; }
CLXScrollView* CLXSyncAlertViewController::targetScrollView() const { return m_ui->scrollView2; }
CLXWhiteView* CLXSyncAlertViewController::rightNoDataView() const { return m_ui->rightNoDataView; }
CLXCanClickText* CLXSyncAlertViewController::rightNoDataTextView() const { return m_ui->rightNoDataTextView; }
CLXCanClickText* CLXSyncAlertViewController::helpTextView() const { return m_ui->syncAlertViewTextView; }
CLXGridientButton* CLXSyncAlertViewController::okButton() const { return m_ui->syncAlertViewOkBtn; }
CLXGridientButton* CLXSyncAlertViewController::cancelButton() const { return m_ui->syncAlertViewCancelBtn; }
