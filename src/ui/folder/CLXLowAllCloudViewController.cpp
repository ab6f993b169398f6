#include "ui/folder/CLXLowAllCloudViewController.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/model/CLXUserHistoryTable.h"
#include "core/CLXSoftWareInfo.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXBottomPromptView.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXFilpedView.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXTableHeaderView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LoadingView.h"
#include "ui/folder/CLXLowCloudItemView.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXPageListModel.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {

const QString ClickCollectionEvent = QStringLiteral("Low_Cloud_Click_Collection_Event");
const QString RightClickCollectionEvent = QStringLiteral("Low_Cloud_Right_Click_Collection_Event");
const QString AuthorityTrust = QStringLiteral("Authority_trust");
const QString ChangeAllLanguage = QStringLiteral("change_all_language");
const QString DisableEnterState = QStringLiteral("Disable_Enter_State");

// The grid is filled this long after the old items went, and the overlay stays a
// little longer, so the grid is never seen half filled.
constexpr int gridFillDelayMs = 300;
constexpr int overlayEndDelayMs = 200;
constexpr int pathButtonsDelayMs = 350;
constexpr int thumbnailWatchMs = 250;
// Give up on pictures that have not come after this many looks (about a minute).
constexpr int thumbnailWatchLimit = 240;

} // namespace

// ---------------------------------------------------------------- creation

CLXLowAllCloudViewController::CLXLowAllCloudViewController(QObject* delegate, const CLXCloudEntityPtr& entity,
                                                           QWidget* parent)
    : CLXBaseViewController(delegate, parent)
{
    if (entity)
        setBaseManager(CLXCloudManager::singleton().cloudManagerDic().value(entity->driveID()));
    m_doubleclickCount = 1;
    buildView();
    becomeManagerDelegate();
    if (m_baseManager)
        m_baseManager->loadData();
}

CLXLowAllCloudViewController::CLXLowAllCloudViewController(QObject* delegate, const QString& driveID,
                                                           QWidget* parent)
    : CLXBaseViewController(delegate, parent)
{
    CLXCloudManager& hub = CLXCloudManager::singleton();
    setBaseManager(hub.getCloudManager(hub.getBindDrive(driveID)));
    m_doubleclickCount = 1;
    buildView();
    becomeManagerDelegate();
    if (m_baseManager)
        m_baseManager->loadData();
}

CLXLowAllCloudViewController::CLXLowAllCloudViewController(QObject* delegate, const QString& driveID,
                                                           const QString& parentPath, int doubleClickCount,
                                                           const CLXDriveModelList& parentModels, QWidget* parent)
    : CLXBaseViewController(delegate, parent)
{
    CLXCloudManager& hub = CLXCloudManager::singleton();
    setBaseManager(hub.getCloudManager(hub.getBindDrive(driveID)));
    m_doubleclickCount = doubleClickCount;
    m_parentModels = parentModels;
    buildView();
    if (m_doubleclickCount >= 2) {
        m_currentDriveID = parentPath;
        const CLXDriveModelPtr folder = parentModels.isEmpty() ? nullptr : parentModels.first();
        m_currentGetListPath = folder && isICloudDrive() ? folder->docwsID() : QStringLiteral("0");
        m_doubleDriveModel = folder;
    }
    // The trail is built from the chain by the breadcrumb; the chain is not kept.
    m_parentModels.clear();
    becomeManagerDelegate();
    if (m_baseManager)
        m_baseManager->recursiveDirectoryContentsDics(m_currentDriveID, true);
}

CLXLowAllCloudViewController::~CLXLowAllCloudViewController()
{
    releaseData();
}

void CLXLowAllCloudViewController::registerPageFactories()
{
    CLXMainPageSlots::setPageFactory(CLXPageKind::CloudFolder, [](const CLXPageRequest& request) -> QWidget* {
        return new CLXLowAllCloudViewController(nullptr, request.cloudEntity);
    });
    CLXMainPageSlots::setPageFactory(CLXPageKind::SearchedFolder, [](const CLXPageRequest& request) -> QWidget* {
        return new CLXLowAllCloudViewController(nullptr, request.driveID, request.parentPath,
                                                request.doubleClickCount, request.parentModels);
    });
}

void CLXLowAllCloudViewController::buildView()
{
    m_selectCount = 0;
    m_itemTableViewcanDrag = false;
    m_itemTableViewcanDrop = false;
    itemTableView()->setViewSource(this);

    m_noDataView = new CLXFilpedView(contentBox());
    m_noDataImage = new QLabel(m_noDataView);
    m_noDataImage->setAlignment(Qt::AlignCenter);
    m_noDataText = new CLXCanClickText(m_noDataView);
    m_noDataText->setAlignment(Qt::AlignHCenter);
    m_noDataText->setDelegate(this);
    m_noDataView->hide();
    configNoDataViewIsNoInternet(int(NoDataForm::Empty));

    m_thumbnailWatch = new QTimer(this);
    m_thumbnailWatch->setInterval(thumbnailWatchMs);
    connect(m_thumbnailWatch, &QTimer::timeout, this, &CLXLowAllCloudViewController::thumbnailWatchTick);

    m_loadingBgView = new QWidget(loadingBox());
    m_loadingBgView->setAutoFillBackground(true);
    m_loadingAnimationView = new LoadingView(m_loadingBgView);

    CLXBlankDraggableCollectionView* grid = collectionView();
    grid->setSelectionNotificationName(RightClickCollectionEvent);
    m_tileToolView = new CLXLowCloudItemView(grid->viewport());
    m_tileToolView->setTarget(this);
    connect(grid, &CLXBlankDraggableCollectionView::hoveredIndexChanged, this,
            &CLXLowAllCloudViewController::gridHoverChanged);
    connect(grid, &CLXBlankDraggableCollectionView::itemDoubleClicked, this, [this](int index) {
        if (index >= 0 && index < m_dataSourAryM.size() && !m_dataSourAryM.at(index)->isForbiddden())
            collectionViewDoubleClick(m_dataSourAryM.at(index));
    });
    connect(grid, &CLXBlankDraggableCollectionView::itemRightClicked, this, [this](int index) {
        if (index >= 0 && index < m_dataSourAryM.size() && !m_dataSourAryM.at(index)->isForbiddden())
            collectionViewRightMouseDownClick(m_dataSourAryM.at(index));
    });

    if (m_doubleclickCount < 2)
        m_doubleclickCount = 1;
    setCurSelectView(1);
    setContent(Content::Grid);
    toolBarButtonIsEnabled(false);
    addObservers();
    if (m_doubleclickCount < 2) {
        m_currentDriveID = QStringLiteral("0");
        m_currentGetListPath = QStringLiteral("0");
    }
    selectAllBtn()->hide();
    startLoading();
    placeOwnViews();
}

void CLXLowAllCloudViewController::addObservers()
{
    m_observers.add(DriveNotification::RefreshTokenInvalid, [this](const Notification& n) { refreshLogin(n); });
    m_observers.add(AuthorityTrust, [this](const Notification&) { icloudDriveAuthority(); });
    m_observers.add(ClickCollectionEvent, [this](const Notification& n) {
        // A tile's click: the selection follows the grid (the grid applied it).
        if (n.object.isValid())
            changeCheckButtonState();
    });
    m_observers.add(RightClickCollectionEvent, [this](const Notification&) { changeCheckButtonState(); });
    // While a pop-up of the page is open, tiles and rows take no hover look.
    m_observers.add(DisableEnterState, [this](const Notification& n) {
        const bool disable = n.object.toBool();
        m_tileToolView->setIsDisable(disable);
        for (auto* row : itemTableView()->viewport()->findChildren<CLXFileTableCellView*>())
            row->setIsDisable(disable);
    });
    m_observers.add(ChangeAllLanguage, [this](const Notification&) {
        QPointer<CLXLowAllCloudViewController> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->doChangeLanguage();
        });
    });
}

// ---------------------------------------------------------------- teardown

void CLXLowAllCloudViewController::releaseData()
{
    CLXBaseViewController::releaseData();
}

void CLXLowAllCloudViewController::releasePageData()
{
    ++m_listingGeneration;
    m_thumbnailWatch->stop();
    m_noDataText->setDelegate(nullptr);
    m_tileToolView->setTarget(nullptr);
    m_tempDic.clear();
    m_oldFileidDic.clear();
    m_oldDocwsidDic.clear();
    m_oldPathTextDic.clear();
    m_parentModels.clear();
}

// ---------------------------------------------------------------- layout

void CLXLowAllCloudViewController::resizeEvent(QResizeEvent* event)
{
    CLXBaseViewController::resizeEvent(event);
    placeOwnViews();
}

void CLXLowAllCloudViewController::placeOwnViews()
{
    if (!m_noDataView)
        return;
    const QRect body(0, 0, width(), std::max(0, height() - countBarHeight));
    m_noDataView->setGeometry(body);
    const int imageHeight = 120;
    const int top = std::max(0, body.height() / 2 - imageHeight - 20);
    m_noDataImage->setGeometry(0, top, body.width(), imageHeight);
    m_noDataText->setGeometry(40, top + imageHeight + 16, std::max(0, body.width() - 80), 60);
    // The overlay covers whatever shows, header included.
    loadingBox()->setGeometry(body);
    m_loadingBgView->setGeometry(loadingBox()->rect());
    const int side = 40;
    m_loadingAnimationView->setGeometry((body.width() - side) / 2, (body.height() - side) / 2, side, side);
}

void CLXLowAllCloudViewController::setContent(Content content)
{
    m_content = content;
    const bool noData = content == Content::NoData;
    if (!noData)
        setCurSelectView(content == Content::Grid ? 1 : 0);
    else {
        collectionView()->hide();
        tableViewScrollView()->hide();
        tableViewHeaderView()->hide();
        m_tileToolView->hideToolView();
    }
    selectAllBtn()->setVisible(!noData && content == Content::List);
    m_noDataView->setVisible(noData);
    if (noData)
        m_noDataView->raise();
    loadingBox()->raise();
}

void CLXLowAllCloudViewController::showViewMode(int view)
{
    if (m_content == Content::NoData) {
        m_curSelectView = view;
        return;
    }
    setContent(view == 0 ? Content::List : Content::Grid);
}

// ---------------------------------------------------------------- loading overlay

void CLXLowAllCloudViewController::startLoading()
{
    QPalette p = m_loadingBgView->palette();
    p.setColor(QPalette::Window, SkinPalette(QStringLiteral("mainView_bgColor")));
    m_loadingBgView->setPalette(p);
    loadingBox()->show();
    loadingBox()->raise();
    m_loadingBgView->show();
    m_loadingAnimationView->startAnimation();
}

void CLXLowAllCloudViewController::endLoading()
{
    m_loadingAnimationView->endAnimation();
    loadingBox()->hide();
}

bool CLXLowAllCloudViewController::isLoading() const
{
    return loadingBox()->isVisibleTo(this);
}

// ---------------------------------------------------------------- listing

void CLXLowAllCloudViewController::startListing(const QString& folderID)
{
    if (!m_baseManager)
        return;
    startLoading();
    becomeManagerDelegate();
    if (folderID == QLatin1String("0"))
        m_baseManager->loadData();
    else
        m_baseManager->recursiveDirectoryContentsDics(folderID, true);
}

void CLXLowAllCloudViewController::reload(const CLXActionSender& sender)
{
    m_signInNeeded = false;
    startLoading();
    CLXBaseViewController::reload(sender);
}

void CLXLowAllCloudViewController::iCloudLoginSuccessCompleteWithCloudEntity()
{
    startListing(QStringLiteral("0"));
}

void CLXLowAllCloudViewController::loadDriveComplete(const QVariantList& list, DriveEvent event)
{
    if (event == DriveEvent::Rename || event == DriveEvent::NewFolder) {
        renameOrNewFolderResult(list, event, true);
        return;
    }
    if (event != DriveEvent::FolderListing)
        return;
    const QList<CLXDriveModelPtr> rows = DriveResultList::rowsOf(list);
    m_signInNeeded = false;
    toolBarButtonIsEnabled(true);
    changeContentViewWithDataArr(rows, true);
    const int level = m_doubleclickCount;
    m_tempDic.insert(level, rows);
    if (!m_currentDriveID.isEmpty())
        m_oldFileidDic.insert(level, m_currentDriveID);
    if (!m_currentGetListPath.isEmpty())
        m_oldDocwsidDic.insert(level, m_currentGetListPath);
    if (m_doubleDriveModel)
        m_oldPathTextDic.insert(level, m_doubleDriveModel);
    if (!m_doubleDriveModel && level == 1 && !m_isFristEnter) {
        m_isFristEnter = true;
        const auto drive = m_baseManager ? m_baseManager->baseDrive() : nullptr;
        makeRootPathButton(drive ? drive->displayName() : QString());
    }
    m_currentModel.reset();
    QPointer<CLXLowAllCloudViewController> self(this);
    QTimer::singleShot(pathButtonsDelayMs, this, [self] {
        if (self)
            self->enablePathButtons();
    });
    if (m_content == Content::List)
        selectAllBtn()->show();
}

void CLXLowAllCloudViewController::loadDriveDataFail(const QVariantList& list, DriveEvent event)
{
    if (event == DriveEvent::Rename || event == DriveEvent::NewFolder) {
        renameOrNewFolderResult(list, event, false);
        return;
    }
    if (event != DriveEvent::FolderListing) {
        configDetailCountView();
        return;
    }
    ++m_listingGeneration;
    toolBarButtonIsEnabled(true);
    endLoading();
    setDataSourAryM({});
    reloadViews();
    // A drive that must be signed in again fails its listing as well: the page
    // keeps asking for the sign-in, which a retry would not replace.
    configNoDataViewIsNoInternet(int(m_signInNeeded ? NoDataForm::SignIn : NoDataForm::Failed));
    setContent(Content::NoData);
    enablePathButtons();
    configDetailCountView();
}

void CLXLowAllCloudViewController::changeContentViewWithDataArr(const QList<CLXDriveModelPtr>& rows, bool)
{
    const int generation = ++m_listingGeneration;
    if (rows.isEmpty()) {
        endLoading();
        setDataSourAryM({});
        configNoDataViewIsNoInternet(int(NoDataForm::Empty));
        setContent(Content::NoData);
        configDetailCountView();
        return;
    }
    if (m_curSelectView != 0) {
        if (!m_dataSourAryM.isEmpty())
            setDataSourAryM({});
        setContent(Content::Grid);
        QPointer<CLXLowAllCloudViewController> self(this);
        QTimer::singleShot(gridFillDelayMs, this, [self, rows, generation] {
            if (!self || self->m_listingGeneration != generation)
                return;
            self->setDataSourAryM(rows);
            self->CLXBaseViewController::changeStarSate();
            self->collectionView()->setSelectionIndexes({});
            self->reloadViews();
            self->changeCheckButtonState();
            self->collectionView()->reloadData();
            self->watchThumbnails();
            QTimer::singleShot(overlayEndDelayMs, self.data(), [self, generation] {
                if (self && self->m_listingGeneration == generation)
                    self->endLoading();
            });
        });
        return;
    }
    setDataSourAryM({});
    setContent(Content::List);
    setDataSourAryM(rows);
    CLXBaseViewController::changeStarSate();
    collectionView()->setSelectionIndexes({});
    reloadViews();
    endLoading();
    changeCheckButtonState();
    itemTableView()->setRefresh(true);
    itemTableView()->showVisibleRextPhoto();
    watchThumbnails();
}

void CLXLowAllCloudViewController::watchThumbnails()
{
    m_thumbnailWatchTicks = 0;
    m_thumbnailWatch->start();
}

void CLXLowAllCloudViewController::thumbnailWatchTick()
{
    const CLXRowRange range =
        m_content == Content::List ? itemTableView()->rowsInVisibleRect() : collectionView()->visibleRows();
    bool waiting = false;
    for (quint64 row = range.location; row < range.location + range.length && row < quint64(m_dataSourAryM.size());
         ++row) {
        const auto& m = m_dataSourAryM.at(int(row));
        if (m && !m->isLoad() && (m->loadingImage() == 1 || (m->loadingImage() == 2 && !m->thumbnilData().isEmpty())))
            waiting = true;
    }
    if (!waiting || ++m_thumbnailWatchTicks > thumbnailWatchLimit || m_content == Content::NoData) {
        m_thumbnailWatch->stop();
        return;
    }
    loadingCollectionThumbnilImage(range, range);
}

void CLXLowAllCloudViewController::changeCheckButtonState()
{
    m_selectCount = int(selectedItems().size());
    configDetailCountView();
}

void CLXLowAllCloudViewController::collectionViewRightMouseDownClick(const CLXDriveModelPtr& item)
{
    const int row = int(m_dataSourAryM.indexOf(item));
    if (row < 0)
        return;
    if (!selectedItems().contains(row))
        collectionView()->setSelectionIndexes({row});
    changeCheckButtonState();
}

// ---------------------------------------------------------------- count bar

void CLXLowAllCloudViewController::configDetailCountView()
{
    int folders = 0;
    int selected = 0;
    qint64 selectedSize = 0;
    qint64 totalSize = 0;
    for (const auto& m : m_dataSourAryM) {
        if (!m)
            continue;
        folders += m->isFolder() ? 1 : 0;
        if (m->checkState() == 1) {
            ++selected;
            selectedSize += m->fileSize();
        }
        totalSize += m->fileSize();
    }
    const qint64 size = (selected > 0 || selectedSize > 0) ? selectedSize : totalSize;
    const QString sizeText = size > 0 ? StringHelper::getFileSizeString(size, 2) : QString();
    showDetailCountViewWithTotalCount(int(m_dataSourAryM.size()), folders, selected, sizeText);
}

// ---------------------------------------------------------------- no-data page

bool CLXLowAllCloudViewController::drivesTakeUploads() const
{
    const ProviderDescriptor* row = ProviderRegistry::findDriveType(ownDriveType());
    // Albums and social sources take no uploads from this page.
    return !(row && (row->hasAlbums || row->socialSource || row->kind == ProviderKind::GooglePhotos));
}

QString CLXLowAllCloudViewController::ownDriveType() const
{
    const auto drive = m_baseManager ? m_baseManager->baseDrive() : nullptr;
    return drive ? drive->driveType() : QString();
}

bool CLXLowAllCloudViewController::isICloudDrive() const
{
    const ProviderDescriptor* row = ProviderRegistry::findDriveType(ownDriveType());
    return row && row->kind == ProviderKind::ICloudDrive;
}

void CLXLowAllCloudViewController::configNoDataViewIsNoInternet(int form)
{
    m_currentFaileEnum = form;
    QString image, text, link;
    switch (NoDataForm(form)) {
    case NoDataForm::Empty:
        image = QStringLiteral("nodata_files");
        if (!drivesTakeUploads()) {
            text = LocalizedText(QStringLiteral("NOData_Title"));
        } else {
            link = LocalizedText(QStringLiteral("NoData_FileAddButton"));
            const QString rest = LocalizedText(QStringLiteral("NoData_FileAdd"));
            text = CLXSoftWareInfo::singleton().chooseLanguageType() == LanguageType::Japanese
                       ? rest + QLatin1Char(' ') + link
                       : link + QLatin1Char(' ') + rest;
        }
        break;
    case NoDataForm::Failed:
        image = QStringLiteral("nodata_failed");
        link = LocalizedText(QStringLiteral("NOData_Failed_Retry"));
        text = LocalizedText(QStringLiteral("NOData_Failed")) + QLatin1Char(' ') + link;
        break;
    case NoDataForm::SignIn:
        image = QStringLiteral("nodata_wrong");
        link = LocalizedText(QStringLiteral("NOData_Logon_Again"));
        text = LocalizedText(QStringLiteral("NOData_Logon")) + QLatin1Char(' ') + link;
        break;
    default: return; // stored, nothing else changes
    }
    m_noDataString = text;
    m_noDataLink = link;
    const QImage picture = Bundle::imageNamed(image);
    m_noDataImage->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
    m_noDataText->setNormalString(text, link, QString(), QString(), SkinPalette(QStringLiteral("text_normalColor")),
                                  SkinPalette(QStringLiteral("text_click_normalColor")),
                                  SkinPalette(QStringLiteral("text_click_enterColor")),
                                  SkinPalette(QStringLiteral("text_click_downColor")),
                                  DesignFonts::font(QStringLiteral("Helvetica Neue"), 14));
}

bool CLXLowAllCloudViewController::textView(CLXCanClickText*, const QString& link, int)
{
    if (link == LocalizedText(QStringLiteral("NoData_FileAddButton"))) {
        upload();
    } else if (link == LocalizedText(QStringLiteral("NOData_Failed_Retry"))) {
        reload();
    } else if (link == LocalizedText(QStringLiteral("NOData_Logon_Again"))) {
        if (isICloudDrive())
            showiCloudLoginWindow();
        else
            CLXCloudManager::singleton().addCloud(ownDriveType());
    }
    return true;
}

// ---------------------------------------------------------------- sign-in problems

void CLXLowAllCloudViewController::refreshLogin(const Notification& notification)
{
    const auto own = m_baseManager ? m_baseManager->baseDrive() : nullptr;
    bool answers = false;
    if (notification.sender) {
        // A drive posted it: every view of that provider answers.
        QString senderType;
        if (own && own.get() == notification.sender)
            senderType = own->driveType();
        for (const auto& manager : CLXCloudManager::singleton().cloudManagerDic()) {
            const auto drive = manager ? manager->baseDrive() : nullptr;
            if (senderType.isEmpty() && drive && drive.get() == notification.sender)
                senderType = drive->driveType();
        }
        answers = !senderType.isEmpty() && own && senderType == own->driveType();
    } else if (notification.object.typeId() == QMetaType::QString) {
        answers = own && notification.object.toString() == own->driveID();
    }
    if (answers) {
        m_signInNeeded = true;
        ++m_listingGeneration;
        configNoDataViewIsNoInternet(int(NoDataForm::SignIn));
        setContent(Content::NoData);
    }
    endLoading();
}

void CLXLowAllCloudViewController::icloudDriveAuthority()
{
    ++m_listingGeneration;
    configNoDataViewIsNoInternet(int(NoDataForm::Empty));
    setContent(Content::NoData);
    endLoading();
    showAlertText(LocalizedText(QStringLiteral("iCloudLogin_View_codeTips6_Title")),
                  LocalizedText(QStringLiteral("iCloudLogin_View_codeTips6")), LocalizedText(QStringLiteral("Button_Ok")));
}

// ---------------------------------------------------------------- rename and new folder

void CLXLowAllCloudViewController::renameOrNewFolderResult(const QVariantList& list, DriveEvent event, bool success)
{
    const CLXDriveModelPtr item = list.isEmpty() ? nullptr : DriveResultList::rowAt(list.first());
    if (item)
        item->setIsForbiddden(false);
    toolBarButtonIsEnabled(true);
    auto record = [item] {
        if (const auto table = CLXCloudManager::singleton().userTable(); table && item)
            table->saveOperationRecords(item);
    };
    if (event == DriveEvent::Rename) {
        if (success) {
            loadPromtViewTitle(LocalizedText(QStringLiteral("ReName_Complete_tip_Str")), 0);
            if (item && m_dataSourAryM.contains(item))
                reloadViews();
            record();
            if (m_content == Content::List)
                selectAllBtn()->show();
        } else {
            if (item && !item->fileName().isEmpty()) {
                item->setDisplayName(QFileInfo(item->fileName()).completeBaseName());
                reloadViews();
            }
            loadPromtViewTitle(LocalizedText(QStringLiteral("ReName_Fail_tip_Str")), 1);
            enablePathButtons();
            configDetailCountView();
        }
        return;
    }
    // The level the folder was made at, when it was given one.
    const int level = item && item->clickNumber().isValid() ? item->clickNumber().toInt() : 0;
    if (success) {
        loadPromtViewTitle(LocalizedText(QStringLiteral("CreateFolder_Complete_tip_Str")), 0);
        if (item && level > 0 && m_tempDic.contains(level) && !m_tempDic[level].contains(item))
            m_tempDic[level].append(item);
        if (item && m_dataSourAryM.contains(item)) {
            setDataSourAryM(m_dataSourAryM);
            reloadViews();
        }
        record();
        if (m_content == Content::List)
            selectAllBtn()->show();
        return;
    }
    if (item && level > 0) {
        m_tempDic[level].removeAll(item);
        if (level == m_doubleclickCount) {
            if (m_dataSourAryM.contains(item)) {
                QList<CLXDriveModelPtr> rows = m_dataSourAryM;
                rows.removeAll(item);
                setDataSourAryM(rows);
                reloadViews();
            }
            if (m_dataSourAryM.isEmpty()) {
                configNoDataViewIsNoInternet(m_currentFaileEnum);
                setContent(Content::NoData);
            }
        }
    }
    loadPromtViewTitle(LocalizedText(QStringLiteral("CreateFolder_Fail_tip_Str")), 1);
    enablePathButtons();
    configDetailCountView();
}

// ---------------------------------------------------------------- paste target

QString CLXLowAllCloudViewController::listingIDOf(const CLXDriveModel& model) const
{
    const ProviderDescriptor* row = ProviderRegistry::findDriveType(model.driveType());
    return row && row->kind == ProviderKind::Dropbox ? model.filePath() : model.itemIDOrPath();
}

CLXDriveModelPtr CLXLowAllCloudViewController::getCopyTargetModel()
{
    for (auto it = m_oldFileidDic.cbegin(); it != m_oldFileidDic.cend(); ++it) {
        if (!m_tempDic.contains(it.key()))
            continue;
        for (const auto& m : m_tempDic.value(it.key())) {
            if (m && listingIDOf(*m) == m_currentDriveID)
                return m;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- language

void CLXLowAllCloudViewController::doChangeLanguage()
{
    configNoDataViewIsNoInternet(m_currentFaileEnum);
    configDetailCountView();
}

// ---------------------------------------------------------------- main page

void CLXLowAllCloudViewController::setDisplayDelegate(CLXMainPageViewController* page)
{
    CLXBaseViewController::setDisplayDelegate(page);
}

void CLXLowAllCloudViewController::changeStarSate()
{
    CLXBaseViewController::changeStarSate();
    reloadViews();
}

void CLXLowAllCloudViewController::uploadFile(QObject* sender)
{
    CLXBaseViewController::uploadFile(CLXActionSender::selection(sender));
}

void CLXLowAllCloudViewController::uploadFolder(QObject* sender)
{
    CLXBaseViewController::uploadFolder(CLXActionSender::selection(sender));
}

void CLXLowAllCloudViewController::uploadFileNeedAlertView(QObject* sender)
{
    CLXBaseViewController::uploadFileNeedAlertView(CLXActionSender::selection(sender));
}

void CLXLowAllCloudViewController::uploadFolderNeedAlertView(QObject* sender)
{
    CLXBaseViewController::uploadFolderNeedAlertView(CLXActionSender::selection(sender));
}

// ---------------------------------------------------------------- rows and tiles

QWidget* CLXLowAllCloudViewController::viewForRow(QWidget*, const QModelIndex& index, QWidget* reusable)
{
    auto* cell = qobject_cast<CLXFileTableCellView*>(reusable);
    if (!cell)
        cell = new CLXFileTableCellView;
    const int row = index.row();
    cell->setIsSearchTable(false);
    cell->setCellRow(row);
    cell->setDelegate(this);
    cell->setModel(row >= 0 && row < m_dataSourAryM.size() ? m_dataSourAryM.at(row) : nullptr);
    return cell;
}

void CLXLowAllCloudViewController::cellCheckButtonClick(QWidget* checkButton, int row)
{
    auto* box = qobject_cast<CLXCheckButton*>(checkButton);
    if (!box || row < 0 || row >= m_dataSourAryM.size())
        return;
    CLXIndexSet rows = selectedItems();
    if (box->state() == 1) {
        if (!rows.contains(row))
            rows.append(row);
    } else {
        rows.removeAll(row);
    }
    std::sort(rows.begin(), rows.end());
    collectionView()->setSelectionIndexes(rows);
}

void CLXLowAllCloudViewController::itemAction(CLXItemAction action, const CLXDriveModelPtr& item, QWidget* button)
{
    if (action == CLXItemAction::More)
        itemMore(item, button);
}

void CLXLowAllCloudViewController::gridHoverChanged(int index)
{
    if (index < 0 || index >= m_dataSourAryM.size()) {
        if (!m_tileToolView->isOpenMenu())
            m_tileToolView->hideToolView();
        return;
    }
    m_tileToolView->showForItem(m_dataSourAryM.at(index), collectionView()->itemViewRect(index),
                                selectedItems().contains(index));
}
