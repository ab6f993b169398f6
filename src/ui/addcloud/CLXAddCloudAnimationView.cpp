#include "ui/addcloud/CLXAddCloudAnimationView.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LabelImage.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>

#include <cmath>

namespace {

// The coloured background behind the tile: it pops from nothing to full size.
class PopLayer : public QWidget {
public:
    explicit PopLayer(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 46, 46);
        painter.fillPath(path, SkinPalette(QStringLiteral("AddCloud_bg_AnimationColor")));
    }
};

void slide(QWidget* widget, int dy, int ms)
{
    const QPoint end = widget->property("restPos").toPoint() + QPoint(0, -dy);
    auto* move = new QPropertyAnimation(widget, "pos", widget);
    move->setDuration(int(ms * CLXAnimation::durationScale()));
    move->setEasingCurve(QEasingCurve::InOutQuad);
    move->setStartValue(widget->property("restPos").toPoint());
    move->setEndValue(end);
    if (move->duration() <= 0) {
        widget->move(end);
        delete move;
        return;
    }
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

CLXAddCloudAnimationView::CLXAddCloudAnimationView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CLXAddCloudAnimationView"));
    setMouseTracking(true);
}

void CLXAddCloudAnimationView::setupLayer()
{
    const int w = width();
    const int h = height();
    if (!m_bgAnimationLayer && parentWidget()) {
        // Behind the tile, 20 points beyond every edge.
        m_bgAnimationLayer = new PopLayer(parentWidget());
        m_bgAnimationLayer->setGeometry(geometry().adjusted(-20, -20, 20, 20));
        m_bgAnimationLayer->stackUnder(this);
        m_bgAnimationLayer->hide();
    }
    if (!m_imageLayer) {
        const QImage image = Bundle::imageNamed(QStringLiteral("addcloud_add"));
        m_imageLayer = new QLabel(this);
        m_imageLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
        LabelImage::set(m_imageLayer, image);
        // Design y = h * 0.5 + 10 from the bottom.
        const QRect frame(int((w - image.width()) * 0.5), int(h - (h * 0.5 + 10) - image.height()), image.width(),
                          image.height());
        m_imageLayer->setGeometry(frame);
        m_imageLayer->setProperty("restPos", frame.topLeft());
        m_imageLayer->hide();
    }
    if (!m_titleLayer) {
        m_titleLayer = new QLabel(this);
        m_titleLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_titleLayer->setTextFormat(Qt::PlainText);
        m_titleLayer->setAlignment(Qt::AlignCenter);
        m_titleLayer->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 14));
        m_titleLayer->setStyleSheet(QStringLiteral("color: black; background: white;"));
        m_titleLayer->setText(LocalizedText(QStringLiteral("AddCloud_Button_Content")));
        const int pictureY = int(h - m_imageLayer->geometry().bottom() - 1);
        const int designY = int(std::ceil(pictureY - 25.0));
        const QRect frame(2, h - designY - 20, w - 4, 20);
        m_titleLayer->setGeometry(frame);
        m_titleLayer->setProperty("restPos", frame.topLeft());
        m_titleLayer->hide();
    }
}

void CLXAddCloudAnimationView::setChildAlpha(qreal alpha)
{
    m_childAlpha = alpha;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child == m_imageLayer || child == m_titleLayer)
            continue;
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(child->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(child);
            child->setGraphicsEffect(effect);
        }
        effect->setOpacity(alpha);
    }
}

void CLXAddCloudAnimationView::setState(MouseState state)
{
    m_buttonType = state;
    // The pop runs once per release, however often the tile is drawn meanwhile.
    m_popPending = state == MouseState::Up;
    update();
}

void CLXAddCloudAnimationView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setupLayer();
    m_buttonType = MouseState::Entered;
    setChildAlpha(0.04);
    m_imageLayer->show();
    m_titleLayer->show();
    m_imageLayer->raise();
    m_titleLayer->raise();
    slide(m_imageLayer, 10, 500);
    slide(m_titleLayer, 14, 650);
    update();
}

void CLXAddCloudAnimationView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setState(MouseState::Exited);
    if (m_imageLayer)
        m_imageLayer->hide();
    if (m_titleLayer)
        m_titleLayer->hide();
    QPointer<CLXAddCloudAnimationView> self(this);
    QTimer::singleShot(200, this, [self] {
        // Re-entering within the delay keeps the children faded.
        if (self && self->m_buttonType == MouseState::Exited)
            self->setChildAlpha(1);
    });
}

void CLXAddCloudAnimationView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setState(MouseState::Down);
}

void CLXAddCloudAnimationView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click: pressed, but its release sends nothing.
    if (event->button() == Qt::LeftButton)
        setState(MouseState::Down);
    setProperty("multipleClick", true);
}

void CLXAddCloudAnimationView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const bool multiple = property("multipleClick").toBool();
    setProperty("multipleClick", false);
    setState(MouseState::Up);
    if (!rect().contains(event->position().toPoint()) || multiple)
        return;
    if (m_target && !m_action.isEmpty()) {
        QMetaObject::invokeMethod(m_target, m_action.constData(), Q_ARG(QObject*, this));
        setState(MouseState::Exited);
    }
}

void CLXAddCloudAnimationView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool outlined =
        m_buttonType == MouseState::Entered || m_buttonType == MouseState::Down || m_buttonType == MouseState::Up;
    if (outlined) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.setPen(SkinPalette(QStringLiteral("line_windowColor")));
        painter.drawPath(path);
    }
    if (!m_bgAnimationLayer)
        return;
    if (m_buttonType != MouseState::Up) {
        m_bgAnimationLayer->hide();
        return;
    }
    if (!m_popPending)
        return;
    m_popPending = false;
    // The pop: from nothing to full size around the tile's centre, then hidden again.
    const QRect full = geometry().adjusted(-20, -20, 20, 20);
    auto* pop = new QPropertyAnimation(m_bgAnimationLayer, "geometry", m_bgAnimationLayer);
    pop->setDuration(int(300 * CLXAnimation::durationScale()));
    pop->setStartValue(QRect(full.center(), QSize(0, 0)));
    pop->setEndValue(full);
    QPointer<QWidget> layer(m_bgAnimationLayer);
    connect(pop, &QPropertyAnimation::finished, this, [layer] {
        if (layer)
            layer->hide();
    });
    m_bgAnimationLayer->show();
    m_bgAnimationLayer->stackUnder(this);
    pop->start(QAbstractAnimation::DeleteWhenStopped);
}
