#include "ui/windows/CLXGuideViewController.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/windows/CLXAuxiliaryWindow.h"
#include "ui/controls/LabelImage.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>

using AuxiliaryLooks::skin;

// ---------------------------------------------------------------------------
// Bubble

CLXGuideBgView::CLXGuideBgView(QWidget* parent) : QWidget(parent)
{
    m_offSet = 0;
}

QPainterPath CLXGuideBgView::bubblePath() const
{
    const qreal w = width();
    const qreal h = height();
    QPainterPath path;
    if (m_arrowLeft) {
        path.addRoundedRect(QRectF(10, 0, w - 10, h), 3, 3);
        QPainterPath arrow;
        arrow.moveTo(10, h / 2 - 10);
        arrow.lineTo(0, h / 2);
        arrow.lineTo(10, h / 2 + 10);
        arrow.closeSubpath();
        path = path.united(arrow);
    } else {
        path.addRoundedRect(QRectF(0, 0, w, h - 10), 3, 3);
        const qreal c = w / 2 + m_offSet;
        QPainterPath arrow;
        arrow.moveTo(c - 10, h - 10);
        arrow.lineTo(c, h);
        arrow.lineTo(c + 10, h - 10);
        arrow.closeSubpath();
        path = path.united(arrow);
    }
    return path;
}

void CLXGuideBgView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn in the design's y-up plane.
    painter.translate(0, height());
    painter.scale(1, -1);
    painter.fillPath(bubblePath(), skin("transfer_tryBtn_BgColor"));
}

// ---------------------------------------------------------------------------
// Guide

CLXGuideViewController::CLXGuideViewController(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CLXGuideViewController"));
    resize(kSize);
    awakeFromNib();
}

void CLXGuideViewController::awakeFromNib()
{
    m_contentBox = new QStackedWidget(this);
    m_contentBox->setObjectName(QStringLiteral("contentBox"));
    m_contentBox->setGeometry(rect());
    const int tags[3] = {101, 102, 103};
    for (int i = 0; i < 3; ++i) {
        Page& page = m_pages[i];
        page.view = new QWidget;
        page.view->setObjectName(QStringLiteral("page%1").arg(i + 1));
        page.bg = new CLXGuideBgView(page.view);
        page.bg->setGeometry(0, 0, kSize.width(), kSize.height());
        page.image = new QLabel(page.view);
        page.image->setAlignment(Qt::AlignCenter);
        page.title = AuxiliaryLooks::makeLabel(page.view, "title", QStringLiteral("Helvetica Neue Medium"), 16, nullptr);
        page.title->setAlignment(Qt::AlignCenter);
        page.subTitle = AuxiliaryLooks::makeLabel(page.view, "subTitle", QStringLiteral("Helvetica Neue"), 12, nullptr);
        page.subTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        page.subTitle->setWordWrap(true);
        page.button = new CLXGridientButton(page.view);
        page.button->setObjectName(QStringLiteral("button%1").arg(i + 1));
        page.button->setTag(tags[i]);
        m_contentBox->addWidget(page.view);
    }
    m_contentBox->setCurrentIndex(0);
    configFirstView();
    configSecondView();
    configThirdView();
    m_observers.add(QStringLiteral("change_all_language"), [this](const Notification&) { doChangeLanguage(); });
}

void CLXGuideViewController::configPage(int number, const char* picture, const char* titleKey,
                                        const char* subTitleKey)
{
    Page& page = m_pages[number - 1];
    LabelImage::set(page.image, Bundle::imageNamed(QLatin1String(picture)));
    // The body is right of a left arrow, or below a top arrow.
    const bool left = page.bg->arrowLeft();
    const int dx = left ? 10 : 0;
    const int dy = left ? 0 : 10;
    const int bodyWidth = kSize.width() - dx;
    page.image->setGeometry(dx + (bodyWidth - 160) / 2, dy + 14, 160, 100);
    page.title->setGeometry(dx + 16, dy + 120, bodyWidth - 32, 22);
    page.subTitle->setGeometry(dx + 16, dy + 144, bodyWidth - 32, 36);
    const QColor light = skin("btnTitle_hightLight_Color");
    for (QLabel* label : {page.title, page.subTitle})
        AuxiliaryLooks::setTextColour(label, light);
    page.title->setText(LocalizedText(QLatin1String(titleKey)));
    page.subTitle->setText(LocalizedText(QLatin1String(subTitleKey)));

    CLXGridientButton* button = page.button;
    button->setCornerRadius(3);
    button->setIsMediumSize(true);
    button->setIsLeftRightGridient(true, light, light, light, light, light, light, light, light);
    const QColor blue = skin("transfer_tryBtn_BgColor");
    button->setButtonTitle(LocalizedText(QStringLiteral("guideView_Btn")), blue, blue, blue, blue, 12, false);
    button->setTarget(this);
    button->setAction("switchView");
    button->setGeometry(dx + (bodyWidth - 100) / 2, kSize.height() - 42, 100, 26);
    button->update();
}

void CLXGuideViewController::configFirstView()
{
    m_pages[0].bg->setArrowLeft(true);
    configPage(1, "guide1", "guideView_title1", "guideView_subTitle1");
}

void CLXGuideViewController::configSecondView()
{
    CLXGuideBgView* bubble = m_pages[1].bg;
    bubble->setArrowLeft(false);
    bubble->setArrowUp(true);
    bubble->setOffSet(-150);
    bubble->update();
    configPage(2, "guide2", "guideView_title2", "guideView_subTitle2");
}

void CLXGuideViewController::configThirdView()
{
    m_pages[2].bg->setArrowLeft(true);
    configPage(3, "guide3", "guideView_title3", "guideView_subTitle3");
}

int CLXGuideViewController::currentPage() const
{
    return m_contentBox->currentIndex() + 1;
}

void CLXGuideViewController::switchView(QObject* sender)
{
    auto* button = qobject_cast<CLXGridientButton*>(sender);
    const int tag = button ? button->tag() : 0;
    if (tag == 101) {
        m_contentBox->setCurrentIndex(1);
    } else if (tag == 102) {
        m_contentBox->setCurrentIndex(2);
    } else {
        // Off the screen; the pages stay as they are.
        hide();
        setParent(nullptr);
    }
}

void CLXGuideViewController::doChangeLanguage()
{
    QPointer<CLXGuideViewController> self(this);
    Dispatch::dispatchMain([self] {
        if (!self)
            return;
        self->configFirstView();
        self->configSecondView();
        self->configThirdView();
    });
}
