/*
 * Simple widgets that fill the main page's slots. CLXStandInPage shows a plain title label and
 * appends the names of some calls to its calls list. The folder page builds a breadcrumb title
 * from its request's parent models. The search page drives the shared CLXSearchManager through a
 * Receiver, lists the hits, and opens folder hits through the main page. The list panel paints a
 * plain background with a left border line. The tip bubble paints its text in a rounded bubble and
 * asks the main page to close it on a left click inside it.
 */
#include "ui/mainpage/CLXMainPageStandIns.h"

#include "CloudAPI/BaseDrive.h"
#include "core/ProviderDescriptor.h"
#include "core/SkinPalette.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXSearchManager.h"
#include "ui/controls/DesignFonts.h"
#include "ui/mainpage/CLXMainPageViewController.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// ---- Page

CLXStandInPage::CLXStandInPage(const CLXPageRequest& request, const QString& title, QWidget* parent)
    : QWidget(parent), m_request(request)
{
    setObjectName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 70, 24, 24);
    m_title = new QLabel(title, this);
    // Plain text, so a drive id or file name with markup characters shows literally.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 14));
    column->addWidget(m_title);
}

void CLXStandInPage::setDisplayDelegate(CLXMainPageViewController* page)
{
    calls << QStringLiteral("setDisplayDelegate");
    m_displayDelegate = page;
}

// ---- Folder page

CLXStandInFolderPage::CLXStandInFolderPage(const CLXPageRequest& request, QWidget* parent)
    : CLXStandInPage(request, request.cloudEntity ? request.cloudEntity->driveID() : request.driveID, parent)
{
    // Only SearchedFolder requests carry a double-click count; other kinds start at 0.
    m_doubleclickCount = request.kind == CLXPageKind::SearchedFolder ? request.doubleClickCount : 0;
    m_parentModels = request.parentModels;
    showFolder();
}

void CLXStandInFolderPage::SearchCollectionViewDoubleClick(const CLXDriveModelPtr&)
{
    calls << QStringLiteral("SearchCollectionViewDoubleClick");
    // The count becomes the number of parent models, e.g. 3 for a folder two levels below the
    // root.
    m_doubleclickCount = int(m_parentModels.size());
    showFolder();
}

void CLXStandInFolderPage::showFolder()
{
    // The title starts from the cloud's name, or the drive id when there is no entity. The models
    // are walked in reverse, so the list holds the folder first: [C, B, A] gives "root / A / B /
    // C".
    QString title = m_request.cloudEntity ? m_request.cloudEntity->name() : m_request.driveID;
    // The breadcrumb: the root first, the folder last.
    for (auto it = m_parentModels.crbegin(); it != m_parentModels.crend(); ++it)
        title += QStringLiteral(" / ") + (*it)->fileName();
    m_title->setText(title);
}

// ---- Search results

class CLXStandInSearchPage::Receiver : public CLXSearchDelegate {
public:
    explicit Receiver(CLXStandInSearchPage* page) : m_page(page) {}
    void searchDataComplete(const CLXDriveModelList& hits, bool isComplete) override
    {
        if (m_page)
            m_page->addHits(hits, isComplete);
    }
    void searchDataFail() override
    {
        if (m_page)
            m_page->failed();
    }
    void searchChooseResultsComplete(const CLXDriveModelList& path) override
    {
        if (m_page)
            m_page->pathArrived(path);
    }

private:
    // A QPointer, so results that arrive after the page is destroyed are dropped.
    QPointer<CLXStandInSearchPage> m_page;
};

CLXStandInSearchPage::CLXStandInSearchPage(const CLXPageRequest& request, QWidget* parent)
    : CLXStandInPage(request, QStringLiteral("Account_Search_Page"), parent), m_receiver(std::make_shared<Receiver>(this))
{
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("searchHits"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 13));
    // layout() is the column built by the base constructor, so the list sits under the title.
    layout()->addWidget(m_list);
    // openHit receives the row, which indexes m_hits because both are filled in the same order.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { openHit(m_list->row(item)); });
}

CLXStandInSearchPage::~CLXStandInSearchPage() = default;

CLXSearchManager* CLXStandInSearchPage::searchManager() const
{
    // The page never owns a manager; it always returns the process singleton.
    return &CLXSearchManager::singleton();
}

void CLXStandInSearchPage::searchName(const QString& name, const QString& cloudDriveID, const QString& cloudName,
                                      FileTypeCode fileType, SearchDateCode date)
{
    calls << QStringLiteral("searchName");
    // The hits of the previous search are cleared, so list rows and m_hits stay aligned by index.
    m_hits.clear();
    m_list->clear();
    // With a cloud name, e.g. "report (Work)"; without one, just the name.
    m_title->setText(cloudName.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, cloudName));
    CLXSearchManager& manager = CLXSearchManager::singleton();
    // The delegate is set before the search starts, so the first results reach this page.
    manager.setDelegate(m_receiver);
    manager.searchName(name, cloudDriveID, fileType, date);
}

void CLXStandInSearchPage::addHits(const CLXDriveModelList& hits, bool isComplete)
{
    for (const CLXDriveModelPtr& hit : hits) {
        m_hits.append(hit);
        auto* item = new QListWidgetItem(hit->fileName(), m_list);
        item->setToolTip(hit->filePath());
    }
    // Hits arrive in batches; only a batch flagged complete, or a failure, tells the main page the
    // search has ended.
    if (isComplete && m_displayDelegate)
        m_displayDelegate->searchComplete();
}

void CLXStandInSearchPage::failed()
{
    if (m_displayDelegate)
        m_displayDelegate->searchComplete();
}

void CLXStandInSearchPage::openHit(int row)
{
    // A row out of range, or no main page to open into, does nothing.
    if (row < 0 || row >= m_hits.size() || !m_displayDelegate)
        return;
    const CLXDriveModelPtr hit = m_hits[row];
    // File hits do nothing; only folders open.
    if (!hit->isFolder())
        return;
    CLXCloudManager& hub = CLXCloudManager::singleton();
    auto drive = hub.getBindDrive(hit->driveID());
    if (!drive)
        return;
    const ProviderDescriptor* provider = ProviderRegistry::find(drive->driveType());
    // Dropbox hits open directly by path and drive id. Other providers ask the manager for the
    // folder's path by id, and the answer comes back through searchChooseResultsComplete to
    // pathArrived.
    if (provider && provider->kind == ProviderKind::Dropbox) {
        m_displayDelegate->enterSearchedFloderWithPath(hit->filePath(), drive->driveID());
        return;
    }
    if (auto manager = hub.getCloudManager(drive))
        CLXSearchManager::singleton().getFolderInfoFileID(hit->itemIDOrPath(), manager, true);
}

void CLXStandInSearchPage::pathArrived(const CLXDriveModelList& path)
{
    // The path from the manager comes without a drive id, so an empty one is passed.
    if (m_displayDelegate)
        m_displayDelegate->enterSearchedFloderWithPath(path, QString());
}

// ---- List panel

CLXStandInListPanel::CLXStandInListPanel(const QString& title, QWidget* parent) : QWidget(parent)
{
    setObjectName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    auto* label = new QLabel(title, this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 13));
    column->addWidget(label);
    column->addStretch(1);
}

void CLXStandInListPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), SkinPalette(QStringLiteral("mainView_bgColor")));
    painter.setPen(SkinPalette(QStringLiteral("line_windowColor")));
    // The line at x = 0 marks the panel's edge against the page it covers.
    painter.drawLine(0, 0, 0, height());
}

// ---- Tip bubble

CLXStandInTransferTip::CLXStandInTransferTip(CLXMainPageViewController* page, QWidget* parent)
    : QWidget(parent), m_page(page)
{
    setObjectName(QStringLiteral("transferTipView"));
    // The bubble's starting size, 240 by 40.
    resize(240, 40);
}

void CLXStandInTransferTip::setShowString(const QString& text)
{
    m_text = text;
    // Repaints so that the new text shows.
    update();
}

void CLXStandInTransferTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    // Insetting by half a pixel puts the 1-pixel antialiased border on pixel centres, so it is not
    // clipped at the edges.
    bubble.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.fillPath(bubble, SkinPalette(QStringLiteral("mainView_bgColor")));
    painter.setPen(SkinPalette(QStringLiteral("line_windowColor")));
    painter.drawPath(bubble);
    painter.setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    painter.setPen(SkinPalette(QStringLiteral("text_normalColor")));
    // The text is inset 12 pixels on each side and centred vertically.
    painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

void CLXStandInTransferTip::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the bubble before release does not close it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_page)
        m_page->closeTransferTipView(this);
}
