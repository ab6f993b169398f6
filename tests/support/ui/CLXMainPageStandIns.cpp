#include "support/ui/CLXMainPageStandIns.h"

#include "CloudAPI/BaseDrive.h"
#include "core/ProviderDescriptor.h"
#include "core/SkinPalette.h"
#include "hub/CLXCloudManager.h"
#include "ui/controls/DesignFonts.h"
#include "ui/mainpage/CLXMainPageViewController.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

QString standInTitle(CLXPageKind kind)
{
    switch (kind) {
    case CLXPageKind::Home: return QStringLiteral("Account_Detail_Page");
    case CLXPageKind::History: return QStringLiteral("Account_History_Page");
    case CLXPageKind::Share: return QStringLiteral("Account_Share_Page");
    case CLXPageKind::Star: return QStringLiteral("Account_Star_Page");
    case CLXPageKind::Trash: return QStringLiteral("Account_Trash_Page");
    case CLXPageKind::Search: return QStringLiteral("Account_Search_Page");
    default: return {};
    }
}

} // namespace

void CLXStandIns::registerFactories()
{
    for (CLXPageKind kind : {CLXPageKind::Home, CLXPageKind::History, CLXPageKind::Share, CLXPageKind::Star,
                             CLXPageKind::Trash, CLXPageKind::Search}) {
        CLXMainPageSlots::setPageFactory(kind, [kind](const CLXPageRequest& request) -> QWidget* {
            return new CLXStandInPage(request, standInTitle(kind));
        });
    }
    for (CLXPageKind kind : {CLXPageKind::CloudFolder, CLXPageKind::SearchedFolder}) {
        CLXMainPageSlots::setPageFactory(
            kind, [](const CLXPageRequest& request) -> QWidget* { return new CLXStandInFolderPage(request); });
    }
    CLXMainPageSlots::setTransferListFactory([](CLXMainPageViewController*) -> QWidget* {
        return new CLXStandInListPanel(QStringLiteral("CLXTransferViewController"));
    });
    CLXMainPageSlots::setSyncTransferListFactory([](CLXMainPageViewController*) -> QWidget* {
        return new CLXStandInListPanel(QStringLiteral("CLXSyncTransferViewController"));
    });
    CLXMainPageSlots::setTransferTipFactory(
        [](CLXMainPageViewController* page) -> QWidget* { return new CLXStandInTransferTip(page); });
}

// ---- Page

CLXStandInPage::CLXStandInPage(const CLXPageRequest& request, const QString& title, QWidget* parent)
    : QWidget(parent), m_request(request)
{
    setObjectName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 70, 24, 24);
    m_title = new QLabel(title, this);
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
    m_doubleclickCount = request.kind == CLXPageKind::SearchedFolder ? request.doubleClickCount : 0;
    m_parentModels = request.parentModels;
    showFolder();
}

void CLXStandInFolderPage::SearchCollectionViewDoubleClick(const CLXDriveModelPtr&)
{
    calls << QStringLiteral("SearchCollectionViewDoubleClick");
    m_doubleclickCount = int(m_parentModels.size());
    showFolder();
}

void CLXStandInFolderPage::showFolder()
{
    QString title = m_request.cloudEntity ? m_request.cloudEntity->name() : m_request.driveID;
    // The breadcrumb: the root first, the folder last.
    for (auto it = m_parentModels.crbegin(); it != m_parentModels.crend(); ++it)
        title += QStringLiteral(" / ") + (*it)->fileName();
    m_title->setText(title);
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
    painter.drawLine(0, 0, 0, height());
}

// ---- Tip bubble

CLXStandInTransferTip::CLXStandInTransferTip(CLXMainPageViewController* page, QWidget* parent)
    : QWidget(parent), m_page(page)
{
    setObjectName(QStringLiteral("transferTipView"));
    resize(240, 40);
}

void CLXStandInTransferTip::setShowString(const QString& text)
{
    m_text = text;
    update();
}

void CLXStandInTransferTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.fillPath(bubble, SkinPalette(QStringLiteral("mainView_bgColor")));
    painter.setPen(SkinPalette(QStringLiteral("line_windowColor")));
    painter.drawPath(bubble);
    painter.setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    painter.setPen(SkinPalette(QStringLiteral("text_normalColor")));
    painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

void CLXStandInTransferTip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_page)
        m_page->closeTransferTipView(this);
}
