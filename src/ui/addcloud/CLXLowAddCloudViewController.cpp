/*
 * Runs the add-cloud page: a scrolling column with a title, a description, a statement, the
 * catalogue of popular providers and a list of the drives the signed-in session has linked, or an
 * empty view when there are none. The constructor subscribes to the cloud hub's notifications,
 * then builds the view. Replies to binding, refreshing and deleting rebuild the drive list from
 * the session and lay the page out again. Layout works in design coordinates measured from the
 * bottom and converts them once the total height is known. Removing a drive asks for confirmation,
 * then unlinks an iCloud Drive locally or asks the hub to delete the drive and waits for its
 * reply.
 */
#include "ui/addcloud/CLXLowAddCloudViewController.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "SoftUpdate/CLXLogManager.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "hub/CLXCloudManager.h"
#include "hub/iCloudLinkStore.h"
#include "platform/Bundle.h"
#include "ui/addcloud/CLXAddCloudCatalogueView.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXFilpedView.h"
#include "ui/controls/CLXImageAndColorButton.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/DesignGeometry.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXAlertViewController.h"
#include "ui/icloud/CLXiCloudLoginWindowController.h"
#include "ui/controls/LabelImage.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <spdlog/spdlog.h>

#include <cmath>

namespace {

namespace N = CloudHubNotification;

// Labels are plain, wrapped and top-left aligned, so a localised string shows as written and a
// long translation wraps inside the fixed frame changeViewAndFieldFrame gives it.
QLabel* textField(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Sets font, colour and text together from keys, so setTexts can restyle every title after a
// language change with one call per label.
void styleText(QLabel* label, const QString& key, qreal size, const QString& colourKey)
{
    label->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SkinPalette(colourKey));
    label->setPalette(palette);
    label->setText(LocalizedText(key));
}

// May return null; each caller here tests the pointer before using it.
std::shared_ptr<LoginAuthorizationDrive> session()
{
    return CLXCloudManager::singleton().driveManager();
}

// Looks the drive's type up in the provider registry; an unregistered type counts as not iCloud
// Drive.
bool isICloudDrive(const BaseDrive& drive)
{
    const ProviderDescriptor* row = ProviderRegistry::find(drive.driveType());
    return row && row->kind == ProviderKind::ICloudDrive;
}

// Compares a catalogue entity's category with the registry's iCloud Drive row; with no such row,
// no category matches.
bool isICloudCategory(qint32 category)
{
    const ProviderDescriptor* row = ProviderRegistry::find(ProviderKind::ICloudDrive);
    return row && qint32(row->category) == category;
}

// A localised format whose "%@" takes the text as it is (a name may hold '%' itself).
QString withName(const QString& format, const QString& name)
{
    const qsizetype at = format.indexOf(QLatin1String("%@"));
    // Only the first "%@" is replaced: "Remove %@?" with "A%B" gives "Remove A%B?". A format
    // without "%@" is returned unchanged and the name is dropped.
    return at < 0 ? format : format.left(at) + name + format.mid(at + 2);
}

// Zero or negative counts show as "--", so a drive with unknown capacity reads "--/--"; other
// counts use the helper's size string with two decimals.
QString spaceText(qint64 bytes)
{
    return bytes < 1 ? QStringLiteral("--") : StringHelper::getFileSizeString(bytes, 2);
}

} // namespace

CLXLowAddCloudViewController::CLXLowAddCloudViewController(CLXAddCloudPageDelegate* delegate, QWidget* parent)
    : QWidget(parent), m_delegate(delegate)
{
    setObjectName(QStringLiteral("Account_AddCloud_Page"));
    addObservers();
    loadView();
}

// m_released makes releaseData run only once; removing the observers stops the lambdas that
// capture this from firing after the page is gone.
CLXLowAddCloudViewController::~CLXLowAddCloudViewController()
{
    releaseData();
}

void CLXLowAddCloudViewController::addObservers()
{
    m_observers.add(N::BindDriveSuccessed, [this](const Notification& n) { bindDriveSeccussed(n); });
    m_observers.add(N::BindDriveErrored, [this](const Notification& n) { bindDriveErrored(n); });
    m_observers.add(N::DeleteDriveSuccessed, [this](const Notification& n) { deleteDriveSeccussed(n); });
    m_observers.add(N::DeleteDriveErrored, [this](const Notification& n) { deleteDriveErrored(n); });
    m_observers.add(N::RefreshDriveSuccessed, [this](const Notification& n) { refreshCloudSuccessed(n); });
    m_observers.add(N::RefreshDriveErrored, [](const Notification&) {
        CLXLogManager::singleton().writeInfoLog(QStringLiteral("refreshCloud failed"));
    });
    m_observers.add(N::RefreshLoginCloud, [this](const Notification&) { refreshLoginCloud(); });
    m_observers.add(QStringLiteral("Click_Collection_Event"),
                    [this](const Notification& n) { clickCollectionEvent(n); });
    m_observers.add(QStringLiteral("change_all_language"),
                    [this](const Notification&) { QTimer::singleShot(0, this, [this] { doChangeLanguage(); }); });
}

void CLXLowAddCloudViewController::releaseData()
{
    if (m_released)
        return;
    m_released = true;
    m_observers.removeAll();
    m_personCloudAryM.clear();
    if (m_alertViewController)
        m_alertViewController->deleteLater();
    // The click text holds a raw delegate pointer to this page; clearing it keeps later clicks
    // away from a destroyed page.
    if (m_noDataText)
        m_noDataText->setDelegate(nullptr);
}

// Builds the widget tree. The scroll view hosts a scroll area whose content, m_innerView, is sized
// by hand in changeViewAndFieldFrame. Every section sits in m_detailView. The linked-drive box
// holds both the row table and the empty view, and layout shows only one of them.
void CLXLowAddCloudViewController::loadView()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_innerScrollView = new CLXScrollView(this);
    m_innerScrollView->setObjectName(QStringLiteral("innerScrollView"));
    m_innerScrollView->setIsCanMoveWindow(true);
    m_innerScrollArea = new QScrollArea;
    m_innerScrollArea->setFrameShape(QFrame::NoFrame);
    m_innerScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size that changeViewAndFieldFrame gives it, so the vertical scroll
    // range follows the computed page height.
    m_innerScrollArea->setWidgetResizable(false);
    m_innerView = new CLXFilpedView;
    m_innerView->setObjectName(QStringLiteral("innerView"));
    m_innerScrollArea->setWidget(m_innerView);
    m_innerScrollView->setDocumentView(m_innerScrollArea);
    column->addWidget(m_innerScrollView);

    m_detailView = new QWidget(m_innerView);
    m_detailView->setObjectName(QStringLiteral("detailView"));
    m_titleTextField = textField(m_detailView, QStringLiteral("titleTextField"));
    m_subtitleTextField = textField(m_detailView, QStringLiteral("subtitleTextField"));
    m_tipTitleTextfield = textField(m_detailView, QStringLiteral("tipTitleTextfield"));
    m_connetedCloudTitle = textField(m_detailView, QStringLiteral("connetedCloudTitle"));

    m_collectionViewBorderView = new CLXBorderRectAndColorView(m_detailView);
    m_collectionViewBorderView->setObjectName(QStringLiteral("collectionViewBorderView"));
    m_collectionViewBorderView->setIsAlertView(true);
    m_collectionViewBorderView->setBackground(SkinPalette(QStringLiteral("mainView_bgColor")));
    m_collectionView = new CLXAddCloudCatalogueView(m_detailView);
    m_tableViewBorderView = new CLXBorderRectAndColorView(m_detailView);
    m_tableViewBorderView->setObjectName(QStringLiteral("tableViewBorderView"));
    m_tableViewBorderView->setIsAlertView(true);
    m_tableViewBorderView->setBackground(SkinPalette(QStringLiteral("mainView_bgColor")));
    m_connetedCloudBox = new QWidget(m_detailView);
    m_connetedCloudBox->setObjectName(QStringLiteral("connetedCloudBox"));
    m_itemTableView = new QWidget(m_connetedCloudBox);
    m_itemTableView->setObjectName(QStringLiteral("itemTableView"));

    // The empty view.
    m_noDataView = new CLXWhiteView(m_connetedCloudBox);
    m_noDataView->setObjectName(QStringLiteral("noDataView"));
    m_noDataView->setBackgroundColor(Qt::transparent);
    m_noDataImage = new QLabel(m_noDataView);
    m_noDataImage->setAlignment(Qt::AlignCenter);
    m_noDataText = new CLXCanClickText(m_noDataView);
    m_noDataText->setObjectName(QStringLiteral("noDataText"));
    m_noDataText->setAlignment(Qt::AlignHCenter);
    m_noDataText->setDelegate(this);
    configNoDataView();

    m_alertViewController = new CLXAlertViewController(this);
    setTexts();
    // Seeds the catalogue from the hub's "popular" list, which may still be empty here; showEvent
    // tries again.
    m_collectionView->setEntities(CLXCloudManager::singleton().contentCloudDicM().value(QStringLiteral("popular")));
    // Rows are built before the first layout so changeViewAndFieldFrame can place the table around
    // them; m_loaded is set only after all of this.
    rebuildRows();
    changeViewAndFieldFrame();
    m_loaded = true;
}

void CLXLowAddCloudViewController::setTexts()
{
    styleText(m_titleTextField, QStringLiteral("AddCloud_New_Title"), 32, QStringLiteral("text_normalColor"));
    styleText(m_subtitleTextField, QStringLiteral("AddCloud_New_Description"), 14, QStringLiteral("text_explainColor"));
    styleText(m_tipTitleTextfield, QStringLiteral("AddCloud_New_Statement"), 14,
              QStringLiteral("text_click_normalColor"));
    styleText(m_connetedCloudTitle, QStringLiteral("AddCloud_New_MyCloud"), 14, QStringLiteral("text_normalColor"));
}

// The message ends with the localised link text, and the same text is passed as the clickable
// part. This lets textView recognise a click by comparing with that string. It is rebuilt on a
// language change because both parts are localised.
void CLXLowAddCloudViewController::configNoDataView()
{
    LabelImage::set(m_noDataImage, Bundle::imageNamed(QStringLiteral("nodata_addcloud")));
    const QString link = LocalizedText(QStringLiteral("AddCloud_Others_Button_Content"));
    m_noDataText->setNormalString(
        LocalizedText(QStringLiteral("NoData_CloudAdd")) + QLatin1Char(' ') + link, link, {}, {},
        SkinPalette(QStringLiteral("text_normalColor")), SkinPalette(QStringLiteral("text_click_normalColor")),
        SkinPalette(QStringLiteral("text_click_enterColor")), SkinPalette(QStringLiteral("text_click_downColor")),
        DesignFonts::font(QStringLiteral("Helvetica Neue"), 14));
}

void CLXLowAddCloudViewController::doChangeLanguage()
{
    // Re-applies every localised string and reloads the catalogue, then lays the page out again
    // for the new text.
    setTexts();
    m_collectionView->reloadData();
    configNoDataView();
    changeViewAndFieldFrame();
}

bool CLXLowAddCloudViewController::textView(CLXCanClickText*, const QString& link, int)
{
    // A click on the link scrolls to the top, where the catalogue sits above the drive list. Every
    // click is recorded as an add-cloud text event along with the current language.
    if (link == LocalizedText(QStringLiteral("AddCloud_Others_Button_Content")))
        m_innerScrollArea->verticalScrollBar()->setValue(0);
    UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()}});
    UsageTracker::event(TrackerEventCategory::CloudManage, TrackerEventAction::Add, TrackerLabelKind::Text,
                        QStringLiteral("addcloud"), 0, UsageTracker::getCustomDictionary());
    return true;
}

// ---- Rows

void CLXLowAddCloudViewController::rebuildRows()
{
    // Replaces the page's list with the session's drives; with no session the list stays empty and
    // the table shows no rows.
    m_personCloudAryM.clear();
    if (auto s = session())
        m_personCloudAryM = s->driveArray();
    reloadTable();
}

// Reuses row widgets: surplus rows are deleted from the end and missing ones appended, each with
// this page as delegate and remove target. Then row i is refilled from drive i and placed at y = i
// × 80, so the third row sits at 160, as wide as the table.
void CLXLowAddCloudViewController::reloadTable()
{
    const int n = numberOfRowsInTableView();
    while (m_rows.size() > n)
        delete m_rows.takeLast();
    while (m_rows.size() < n) {
        auto* row = new CLXCloudTableCellView(m_itemTableView);
        row->setDelegate(this);
        row->deleteBtn()->setTarget(this);
        // deleteCloud finds the row at click time by comparing this button with each row's button,
        // so no index is captured here.
        connect(row->deleteBtn(), &QPushButton::clicked, this, [this, row] { deleteCloud(row->deleteBtn()); });
        row->show();
        m_rows.append(row);
    }
    const QString icloudText = LocalizedText(QStringLiteral("AddCloud_iCloudDrive"));
    for (int i = 0; i < n; ++i) {
        const BaseDrive& drive = *m_personCloudAryM[size_t(i)];
        CLXCloudTableCellView* row = m_rows[i];
        LabelImage::set(row->cloudImageView(), TempHelper::getCloudImage(drive.driveType()));
        // A null e-mail, as opposed to an empty one, shows the localised iCloud Drive text.
        row->cloudPerson()->setText(drive.driveEmail().isNull() ? icloudText : drive.driveEmail());
        // Only iCloud Drive falls back to the localised name when its display name is empty; other
        // providers show their name as it is, even when empty.
        if (isICloudDrive(drive))
            row->cloudName()->setText(drive.displayName().isEmpty() ? icloudText : drive.displayName());
        else
            row->cloudName()->setText(drive.displayName());
        row->setDriveID(drive.driveID());
        row->cloudSize()->setText(spaceText(drive.usedCapacity()) + QLatin1Char('/')
                                  + spaceText(drive.totalCapacity()));
        // An invalid expiry shows "--", including the empty one set on newly bound drives.
        const QDateTime expiry = drive.expirationDate();
        row->cloudTime()->setText(expiry.isValid()
                                      ? expiry.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                      : QStringLiteral("--"));
        row->setGeometry(0, i * CLXCloudTableCellView::kRowHeight, m_itemTableView->width(),
                         CLXCloudTableCellView::kRowHeight);
    }
}

CLXCloudTableCellView* CLXLowAddCloudViewController::rowView(int row) const
{
    // Null for any index outside the widget list or beyond the current drive count.
    return row >= 0 && row < m_rows.size() && row < numberOfRowsInTableView() ? m_rows[row] : nullptr;
}

void CLXLowAddCloudViewController::removeRow(const std::shared_ptr<BaseDrive>& drive)
{
    auto& rows = m_personCloudAryM;
    // Drops every entry holding the same drive object (shared_ptr identity, not ID), then resizes
    // and refills the table.
    rows.erase(std::remove(rows.begin(), rows.end(), drive), rows.end());
    reloadTable();
}

// ---- Layout

void CLXLowAddCloudViewController::layoutSoon()
{
    // Lays the page out twice, at 100 ms and 200 ms from now; the QPointer stops either pass from
    // running after the page is destroyed.
    QPointer<CLXLowAddCloudViewController> self(this);
    QTimer::singleShot(100, this, [self] {
        if (!self)
            return;
        self->changeViewAndFieldFrame();
        QTimer::singleShot(100, self, [self] {
            if (self)
                self->changeViewAndFieldFrame();
        });
    });
}

// Stacks the sections from the bottom of the page upward: the drive list, its title, the
// catalogue, the statement, the description and the title, accumulating y as it goes. The page
// height is y plus a 52-pixel margin, and every frame is then converted to Qt's top-left
// coordinates against that height.
void CLXLowAddCloudViewController::changeViewAndFieldFrame()
{
    // The row count comes from the session, not from m_personCloudAryM.
    const int n = session() ? int(session()->driveArray().size()) : 0;
    const int k = int(m_collectionView->entities().size());
    // Width never drops below 400. A 600-pixel viewport gives inner = 548, so the panels are 548
    // wide and the boxes inside them 542, inset 3 on each side.
    const qreal width = std::max(400, m_innerScrollArea->viewport()->width());
    const qreal inner = width - 52;
    // Design frames (origin bottom-left, y up), placed once the height is known.
    std::vector<std::pair<QWidget*, QRectF>> frames;

    const qreal listHeight = listPanelHeight(n);
    frames.emplace_back(m_tableViewBorderView, QRectF(26, 5, inner, listHeight));
    frames.emplace_back(m_connetedCloudBox, QRectF(29, 10, inner - 6, listBoxHeight(n)));
    qreal y = listHeight + 5;
    const qreal titleHeight = 20;
    frames.emplace_back(m_connetedCloudTitle, QRectF(30, y + 9, inner, titleHeight));
    y += titleHeight;
    // The catalogue gets one 160-pixel band when all k tiles fit across inner−6, otherwise two in
    // 320; its border is 10 taller.
    const bool oneRow = catalogueFitsOneRow(inner - 6, k);
    const qreal borderHeight = oneRow ? 170 : 330;
    frames.emplace_back(m_collectionViewBorderView, QRectF(26, y + 40, inner, borderHeight));
    frames.emplace_back(m_collectionView, QRectF(29, y + 40 + 5, inner - 6, oneRow ? 160 : 320));
    y += borderHeight + 40;
    frames.emplace_back(m_tipTitleTextfield, QRectF(30, y + 16, width - 60, 27));
    y += 27 + 16;
    frames.emplace_back(m_subtitleTextField, QRectF(30, y + 9, width - 60, 50));
    y += 50 + 9;
    frames.emplace_back(m_titleTextField, QRectF(30, y + 6, width - 60, 42));
    y += 42 + 6;
    // Example: listHeight 200 gives y = 205 after the list, 225 after its title, 435 after a
    // one-row catalogue, then 478, 537 and 585, for a height of 637.
    const qreal height = y + 52;

    m_detailView->setGeometry(0, 0, int(width), int(std::ceil(height)));
    // The content widget gets the same size so the scroll range matches the page.
    m_innerView->resize(int(width), int(std::ceil(height)));
    // Frames are converted only now because flipping y needs the final detail-view height.
    for (const auto& [widget, frame] : frames)
        widget->setGeometry(DesignGeometry::toQt(frame, m_detailView->height()).toAlignedRect());

    // The box holds the table itself (tall enough for every row) or the empty view.
    const bool empty = n == 0;
    m_noDataView->setVisible(empty);
    m_itemTableView->setVisible(!empty);
    m_noDataView->setGeometry(m_connetedCloudBox->rect());
    m_noDataImage->setGeometry(0, 110, m_noDataView->width(), 140);
    m_noDataText->setGeometry(20, 260, m_noDataView->width() - 40, 60);
    m_itemTableView->setGeometry(m_connetedCloudBox->rect());
    // Rows are refilled after the box is resized so each row spans the new table width.
    reloadTable();
    m_collectionView->reloadData();
}

void CLXLowAddCloudViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The catalogue may have arrived after the page was made.
    if (m_collectionView->entities().isEmpty())
        m_collectionView->setEntities(CLXCloudManager::singleton().contentCloudDicM().value(QStringLiteral("popular")));
    changeViewAndFieldFrame();
}

void CLXLowAddCloudViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    changeWindowSize();
}

// Coalesces a burst of resizes into one layout pass on the next event-loop turn. m_isChanging
// stays set until the queued pass runs, and resizes in the meantime return at once. A hidden page
// skips layout, and showEvent lays it out when it appears.
void CLXLowAddCloudViewController::changeWindowSize()
{
    if (m_isChanging)
        return;
    if (!isVisible()) {
        m_isChanging = false;
        return;
    }
    m_isChanging = true;
    QTimer::singleShot(0, this, [this] {
        changeViewAndFieldFrame();
        m_isChanging = false;
    });
}

// ---- Linking

void CLXLowAddCloudViewController::clickCollectionEvent(const Notification& notification)
{
    // The catalogue posts its chosen entity; a notification whose object isn't a non-null entity
    // pointer is ignored.
    const auto entity = notification.object.value<CLXCloudEntityPtr>();
    if (entity)
        chooseCloud(entity);
}

void CLXLowAddCloudViewController::chooseCloud(const CLXCloudEntityPtr& entity)
{
    spdlog::debug("choose Cloud");
    if (!entity)
        return;
    // iCloud Drive entities open the program's own sign-in window; every other provider opens the
    // authorisation window.
    if (isICloudCategory(entity->categoryCloudEnum()))
        showiCloudLoginWindow();
    else
        showAuthorizeWindowWithCloud(entity);
}

void CLXLowAddCloudViewController::showiCloudLoginWindow()
{
    // The manager posts the link, which this page takes up while the window is open.
    CLXiCloudLoginWindowController::runModal(this, window(), false);
}

void CLXLowAddCloudViewController::showAuthorizeWindowWithCloud(const CLXCloudEntityPtr& entity)
{
    QWidget* main = window();
    // m_authorizeWindow is passed in, and the bind handlers later use it to close the window or
    // show its failure view.
    CLXCloudAuthorizeWindowController::runReplacing(m_authorizeWindow, entity, this, main);
}

// Registers a manager for the drive with the hub, calls getAccount on it, and has the delegate add
// a button for the drive.
void CLXLowAddCloudViewController::adoptNewDrive(const std::shared_ptr<BaseDrive>& drive)
{
    CLXCloudManager& hub = CLXCloudManager::singleton();
    hub.saveCloudManager(drive);
    if (auto manager = hub.getCloudManager(drive))
        manager->getAccount();
    if (m_delegate)
        m_delegate->addCloudBtn(drive, true);
}

// Handles two reply shapes. A manager object is an iCloud Drive the program signed into itself: it
// is registered, typed and given its ID as e-mail if it has none, then appended to the session and
// shown. Otherwise the object is the server's record, keyed by "id", and the drive is new only
// when no manager serves it yet. Only the record shape closes the authorisation window, even when
// the drive was already linked.
void CLXLowAddCloudViewController::bindDriveSeccussed(const Notification& notification)
{
    CLXLogManager::singleton().writeInfoLog(QStringLiteral("bind Drive Seccussed"));
    CLXCloudManager& hub = CLXCloudManager::singleton();
    auto s = session();
    if (!s)
        return;
    if (const auto manager = notification.object.value<std::shared_ptr<CLXBaseManager>>()) {
        // A drive signed in by the program itself (iCloud Drive).
        const auto drive = manager->baseDrive();
        if (!drive || s->checkIsConstainDrive(drive->driveID())) {
            spdlog::debug("add cloud: the drive is linked already");
            return;
        }
        hub.cloudManagerDic().insert(drive->driveID(), manager);
        if (const ProviderDescriptor* row = ProviderRegistry::find(ProviderKind::ICloudDrive))
            drive->setDriveType(row->word);
        if (drive->driveEmail().isEmpty())
            drive->setDriveEmail(drive->driveID());
        // Appended straight into the session's list, so rebuildRows below picks it up.
        s->driveArray().push_back(drive);
        manager->getAccount();
        if (m_delegate)
            m_delegate->addCloudBtn(drive, true);
        rebuildRows();
        layoutSoon();
        return;
    }
    // An empty or null reply ends here and leaves the authorisation window open.
    if (!notification.object.isValid() || notification.object.isNull()) {
        spdlog::debug("add cloud: the binding reply was empty");
        return;
    }
    const QVariantMap record = notification.object.toMap();
    const QString id = record.value(QStringLiteral("id")).toString();
    // The session has already built the drive from the server's own record; a drive is
    // new to the page when no manager serves it yet.
    s->createDrive(record);
    const auto drive = hub.getBindDrive(id);
    if (!drive || hub.cloudManagerDic().contains(id)) {
        spdlog::debug("add cloud: the drive is linked already");
    } else {
        // Its first operation fetches a fresh token through the account server.
        drive->setExpirationDate({});
        adoptNewDrive(drive);
        rebuildRows();
        layoutSoon();
    }
    if (m_authorizeWindow)
        m_authorizeWindow->onlyCloseWindow();
}

void CLXLowAddCloudViewController::bindDriveErrored(const Notification&)
{
    CLXLogManager::singleton().writeInfoLog(QStringLiteral("bind Drive Errored"));
    if (m_authorizeWindow)
        m_authorizeWindow->configAuthorizedFailedView();
}

void CLXLowAddCloudViewController::refreshCloudSuccessed(const Notification& notification)
{
    CLXLogManager::singleton().writeInfoLog(QStringLiteral("refreshCloudSuccessed"));
    // The reply lists the IDs of newly added drives under "newAddCloudAry". Each ID the hub
    // resolves is adopted, an unresolved one is skipped, and the rows are rebuilt from the session
    // after every ID.
    const QVariantList ids = notification.object.toMap().value(QStringLiteral("newAddCloudAry")).toList();
    if (ids.isEmpty())
        return;
    for (const QVariant& id : ids) {
        if (const auto drive = CLXCloudManager::singleton().getBindDrive(id.toString()))
            adoptNewDrive(drive);
        rebuildRows();
    }
    layoutSoon();
}

void CLXLowAddCloudViewController::refreshLoginCloud()
{
    // Refills the existing rows from m_personCloudAryM without reading the session again, so it
    // shows changes made to those same drive objects.
    reloadTable();
}

void CLXLowAddCloudViewController::jumpCloudView(const QString& driveID)
{
    // A clicked row calls this; its drive ID is forwarded to the page delegate.
    if (m_delegate)
        m_delegate->gotoBindCloudView(driveID);
}

// ---- Removing

CLXAlertSuperView* CLXLowAddCloudViewController::freeAlertHost() const
{
    // Prefers the delegate's alert content view and falls back to this page's window. takeFreeHost
    // may return null, and callers then show no alert.
    QWidget* content = m_delegate ? m_delegate->alertContentView() : nullptr;
    return CLXAlertSuperView::takeFreeHost(content ? content : window());
}

void CLXLowAddCloudViewController::deleteCloud(QObject* sender)
{
    // Finds the row whose remove button sent the click, taking the last match if there are
    // several. It names the drive by display name, else e-mail, else ID, and asks for
    // confirmation. The alert returns its answer directly: the QPointer catches the page being
    // destroyed meanwhile, and 0 means No. An iCloud Drive is unlinked locally at once. Any other
    // drive goes to the hub, whose reply arrives through deleteDriveSeccussed or
    // deleteDriveErrored.
    int index = -1;
    for (int i = 0; i < numberOfRowsInTableView(); ++i) {
        if (m_rows[i]->deleteBtn() == sender)
            index = i;
    }
    if (index < 0)
        return;
    const std::shared_ptr<BaseDrive> drive = m_personCloudAryM[size_t(index)];
    // Kept as a weak pointer so deleteDriveErrored can name the drive without keeping it alive; it
    // is set even if no alert can be shown.
    m_deleteDrive = drive;
    QString name = drive->displayName();
    if (name.isEmpty())
        name = drive->driveEmail();
    if (name.isEmpty())
        name = drive->driveID();
    CLXAlertSuperView* host = freeAlertHost();
    if (!host || !m_alertViewController)
        return;
    QPointer<CLXLowAddCloudViewController> self(this);
    const int answer = m_alertViewController->showAlertText(
        withName(LocalizedText(QStringLiteral("CWTitle_RemoveCloud")), name),
        LocalizedText(QStringLiteral("CWTip_RemoveCloud")), LocalizedText(QStringLiteral("Button_No")),
        LocalizedText(QStringLiteral("Button_Yes")), host);
    if (!self || answer == 0)
        return;
    if (isICloudDrive(*drive)) {
        // The hub's manager entry is removed here because removeiCloudDrive handles only the
        // session, the row, the delegate and the data folder.
        CLXCloudManager::singleton().cloudManagerDic().remove(drive->driveID());
        removeiCloudDrive(drive);
    } else {
        CLXCloudManager::singleton().deleteCloud(drive);
    }
}

bool CLXLowAddCloudViewController::removeDriveDataFolder(const QString& driveID)
{
    // Deletes the drive's photo database folder and returns whether that succeeded. An empty ID,
    // or a path that fails the checks below, returns false without touching the disk.
    if (driveID.isEmpty())
        return false;
    const QString path = TempHelper::getPhotoSqliteConfigPath(driveID);
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Only a folder directly under the configuration folder, never what a link points at.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || QDir(info.absolutePath()).canonicalPath() != QDir(TempHelper::getAppOrvaneConfigPath()).canonicalPath())
        return false;
    if (info.isSymLink())
        return QFile::remove(path);
    return QDir(path).removeRecursively();
}

void CLXLowAddCloudViewController::removeiCloudDrive(const std::shared_ptr<BaseDrive>& drive)
{
    // Unlinks an iCloud Drive with no server call. It forgets the drive's Apple ID for the
    // signed-in profile, frees the drive in the session, removes its row and delegate button,
    // deletes its data folder and re-lays the page. The row goes by pointer identity, so the drive
    // must be the object the page's list holds.
    if (!drive)
        return;
    auto s = session();
    const auto profile = s ? s->loginEntity() : nullptr;
    if (profile)
        iCloudLinkStore::removeAppleID(profile->email(), drive->driveID());
    if (s)
        s->freeDrive(drive);
    removeRow(drive);
    if (m_delegate)
        m_delegate->removeRelationCloudButton(drive->driveID());
    removeDriveDataFolder(drive->driveID());
    layoutSoon();
}

void CLXLowAddCloudViewController::deleteDriveSeccussed(const Notification& notification)
{
    CLXLogManager::singleton().writeInfoLog(QStringLiteral("delete Drive successed"));
    // Resolves the deleted ID through the hub; an empty or unknown ID does nothing.
    const QString id = notification.object.toMap().value(QStringLiteral("id")).toString();
    const auto drive = id.isEmpty() ? nullptr : CLXCloudManager::singleton().getBindDrive(id);
    if (!drive)
        return;
    // The row, the delegate's button and view controller, and the data folder go only if this page
    // lists the drive, but the hub's manager is removed either way.
    if (std::find(m_personCloudAryM.begin(), m_personCloudAryM.end(), drive) != m_personCloudAryM.end()) {
        removeRow(drive);
        if (m_delegate) {
            m_delegate->removeRelationCloudButton(id);
            m_delegate->removeCloudofViewController(id);
        }
        removeDriveDataFolder(id);
    }
    CLXCloudManager::singleton().removeCloudManager(drive);
    reloadTable();
    layoutSoon();
}

void CLXLowAddCloudViewController::deleteDriveErrored(const Notification&)
{
    CLXLogManager::singleton().writeInfoLog(QStringLiteral("delete Drive Errored"));
    // The failure text names the drive held in m_deleteDrive; if that drive no longer exists, the
    // format gets an empty name.
    CLXAlertSuperView* host = freeAlertHost();
    if (!host || !m_alertViewController)
        return;
    const auto drive = m_deleteDrive.lock();
    m_alertViewController->showAlertTextWithAlertSubTextWithAlertButtonWithSuperView(
        LocalizedText(QStringLiteral("CWTitle_RemoveCloudFailed")),
        withName(LocalizedText(QStringLiteral("CWTip_RemoveCloudFailed")), drive ? drive->displayName() : QString()),
        LocalizedText(QStringLiteral("Button_Ok")), host);
}
