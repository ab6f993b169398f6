#include "ui/controls/CLXAddMenuView.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "platform/Bundle.h"
#include "ui/controls/DesignFonts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

namespace {

// A soft shadow of the rounded rectangle: rings that fade out over the blur radius.
void drawShadow(QPainter& painter, const QRectF& body, qreal radius, qreal blur, const QColor& colour)
{
    if (!colour.isValid() || colour.alpha() == 0 || blur <= 0)
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    const int steps = static_cast<int>(std::ceil(blur * 2));
    for (int i = steps; i >= 1; --i) {
        const qreal grow = blur * i / steps;
        const qreal t = 1.0 - static_cast<qreal>(i) / (steps + 1);
        QColor c = colour;
        c.setAlphaF(colour.alphaF() * t * t / steps * 2.2);
        painter.setBrush(c);
        painter.drawRoundedRect(body.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    }
    painter.restore();
}

} // namespace

CLXAddMenuView::CLXAddMenuView(QWidget* parent) : QWidget(parent) { }

void CLXAddMenuView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF body(shadowMargin, shadowMargin, width() - 2 * shadowMargin, height() - 2 * shadowMargin);
    drawShadow(painter, body, 3, 5, SkinPalette(QStringLiteral("shadow_deepColor")));
    painter.setPen(Qt::NoPen);
    painter.setBrush(SkinPalette(QStringLiteral("mainView_bgColor")));
    painter.drawRoundedRect(body, 3, 3);
}

void CLXAddMenuView::wheelEvent(QWheelEvent* event)
{
    // Scrolling over the open menu never scrolls the page under it.
    event->accept();
}

CLXAddItem::CLXAddItem(QWidget* parent) : CLXControlButton(parent)
{
    setTrackingKind(TrackingKind::Fixed);
    setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 14));
}

void CLXAddItem::setItemTag(int tag)
{
    m_itemTag = tag;
    update();
}

void CLXAddItem::setIsHome(bool isHome)
{
    m_isHome = isHome;
    update();
}

void CLXAddItem::setIsEnabled(bool isEnabled)
{
    m_isEnabled = isEnabled;
    update();
}

CLXAddItem::Look CLXAddItem::lookFor(int itemTag, bool isHome)
{
    switch (static_cast<NewMenuTag>(itemTag)) {
    case NewMenuTag::NewFolder: return {QStringLiteral("TopControl_NewFolder"), QStringLiteral("new_folder"), true};
    case NewMenuTag::UploadFiles:
        return isHome ? Look{QStringLiteral("TopControl_FileUploadToCloud"), QStringLiteral("new_cloudfiles"), false}
                      : Look{QStringLiteral("TopControl_FileUpload"), QStringLiteral("new_upload"), false};
    case NewMenuTag::UploadFolder:
        return isHome ? Look{QStringLiteral("TopControl_FolderUploadToCloud"), QStringLiteral("new_cloudfolder"), true}
                      : Look{QStringLiteral("TopControl_FolderUpload"), QStringLiteral("new_folderupload"), true};
    case NewMenuTag::NewSync: return {QStringLiteral("TopControl_NewSync"), QStringLiteral("new_sync"), false};
    case NewMenuTag::NewCloud: return {QStringLiteral("TopControl_NewCloud"), QStringLiteral("new_cloud"), false};
    }
    return {};
}

void CLXAddItem::setState(MouseState state)
{
    m_mouseType = state;
    update();
}

void CLXAddItem::mouseEntered()
{
    setState(MouseState::Entered);
}

void CLXAddItem::mouseExited()
{
    setState(MouseState::Exited);
}

void CLXAddItem::mouseDown(QMouseEvent*, int)
{
    setState(MouseState::Down);
}

void CLXAddItem::mouseUp(QMouseEvent* event, int clickCount)
{
    setState(MouseState::Up);
    if (m_isEnabled && clickCount == 1 && isInside(event->position()))
        sendAction();
}

void CLXAddItem::drawContent(QPainter& painter)
{
    const qreal W = width();
    const qreal H = height();
    QColor textColour = SkinPalette(QStringLiteral("text_normalColor"));
    if (!m_isEnabled) {
        textColour = SkinPalette(QStringLiteral("text_disableColor"));
    } else {
        QString hover;
        if (m_mouseType == MouseState::Down)
            hover = QStringLiteral("tableView_select_color");
        else if (m_mouseType == MouseState::Entered)
            hover = QStringLiteral("tableView_enter_color");
        if (!hover.isEmpty())
            painter.fillRect(QRectF(0, 0, W, H), SkinPalette(hover));
    }

    const Look look = lookFor(m_itemTag, m_isHome);
    // The separator is the entry's bottom edge.
    if (look.separator)
        painter.fillRect(QRectF(0, H - 1, W, 1), SkinPalette(QStringLiteral("tableView_line_color")));

    if (!look.imageName.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        ControlImages::drawFilling(painter, Bundle::imageNamed(look.imageName), QRectF(17, (H - 28) / 2, 28, 28));
    }

    const QString label = look.labelKey.isEmpty() ? QString() : LocalizedText(look.labelKey);
    if (label.isEmpty())
        return;
    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 14);
    const StyledText styled = StringHelper::setTextWordStyleWithFontWithLineSpacingWithAlignmentWithColor(
        label, font, 0, Qt::AlignHCenter, textColour);
    const QSizeF size = StringHelper::calcuTextBounds(label, font).size();
    painter.setFont(styled.font);
    painter.setPen(styled.foreground);
    QTextOption option = styled.textOption();
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(QRectF(QPointF(57, (H - size.height()) / 2), size), label, option);
}
