#include "ui/windows/CLXUpgradeWindow.h"

#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "ui/controls/DesignGeometry.h"

CLXUpgradeWindow::CLXUpgradeWindow(const QRect& contentRect, unsigned styleMask, QWidget* parent)
    : CLXBorderlessWindow(contentRect, styleMask, parent)
{
    awakeFromNib();
}

void CLXUpgradeWindow::awakeFromNib()
{
    m_closeButton = new HoverButton;
    m_closeButton->resize(12, 12);
    m_closeButton->setMouseEnteredImage(Bundle::imageNamed(QStringLiteral("close2")),
                                        Bundle::imageNamed(QStringLiteral("close")),
                                        Bundle::imageNamed(QStringLiteral("close3")));
    m_minButton = new CLXWindowButton(WindowButtonKind::Miniaturize);
    m_maxButton = new CLXWindowButton(WindowButtonKind::Zoom);

    QWidget* content = contentView();
    m_maxAndminView = new CLXBackGroundView(content);
    DesignGeometry::setDesignFrame(m_maxAndminView, QRectF(10, content->height() - 31, 56, 16));
    m_maxAndminView->setBackgroundColor(SkinPalette(QStringLiteral("mainView_bgColor")));
    const qreal stripHeight = m_maxAndminView->height();
    qreal x = 0;
    for (QWidget* button : {static_cast<QWidget*>(m_closeButton.data()), static_cast<QWidget*>(m_minButton.data()),
                            static_cast<QWidget*>(m_maxButton.data())}) {
        button->setParent(m_maxAndminView);
        button->setGeometry(DesignGeometry::toQt(x, 0, button->width(), button->height(), stripHeight).toRect());
        x += 20;
    }

    m_closeButton->setTarget(this);
    m_closeButton->setAction("closeWindow");
    m_minButton->setTarget(this);
    m_minButton->setAction("minWindow");
    m_maxButton->setTarget(this);
    m_maxButton->setAction("doZoomWindow");
}

void CLXUpgradeWindow::changeSkin(QObject*)
{
    if (!m_maxAndminView)
        return;
    m_maxAndminView->setBackgroundColor(SkinPalette(QStringLiteral("mainView_bgColor")));
    m_maxAndminView->update();
}

void CLXUpgradeWindow::setTitleButtonsNeedDisplay()
{
    for (QWidget* button : {static_cast<QWidget*>(m_closeButton.data()), static_cast<QWidget*>(m_maxButton.data()),
                            static_cast<QWidget*>(m_minButton.data())})
        if (button)
            button->update();
}

void CLXUpgradeWindow::becomeKeyWindow()
{
    setTitleButtonsNeedDisplay();
    CLXBorderlessWindow::becomeKeyWindow();
}

void CLXUpgradeWindow::resignKeyWindow()
{
    setTitleButtonsNeedDisplay();
}
