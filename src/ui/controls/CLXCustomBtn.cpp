#include "ui/controls/CLXCustomBtn.h"

#include "platform/Bundle.h"

#include <QPainter>
#include <QPointer>

CLXCustomBtn::CLXCustomBtn(QWidget* parent) : CLXControlButton(parent)
{
    setTrackingKind(TrackingKind::Fixed);
}

void CLXCustomBtn::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void CLXCustomBtn::mouseEntered()
{
    setCursor(Qt::ArrowCursor);
}

void CLXCustomBtn::mouseExited()
{
    setCursor(Qt::IBeamCursor);
}

void CLXCustomBtn::mouseDown(QMouseEvent*, int)
{
    update();
    QPointer<CLXCustomBtn> self(this);
    sendAction();
    if (!self)
        return;
    m_state = !m_state;
    setImage(Bundle::imageNamed(m_state ? QStringLiteral("mod_icon_psd_eye_hover") : QStringLiteral("mod_icon_psd_eye")));
}

void CLXCustomBtn::mouseUp(QMouseEvent*, int) { }

void CLXCustomBtn::drawContent(QPainter& painter)
{
    // The push button's image look: natural size, centred.
    if (m_image.isNull())
        return;
    ControlImages::drawAt(painter, m_image,
                          QPointF((width() - m_image.width()) / 2.0, (height() - m_image.height()) / 2.0));
}
