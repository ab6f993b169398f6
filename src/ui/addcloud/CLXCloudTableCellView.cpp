/*
 * One row of the linked-drive list. It shows an icon, name, person, size and time labels, delete
 * and rename buttons, and a separator line. layoutParts positions every child from the current
 * size, both on construction and on each resize. Mouse events record a MouseState through
 * setState. Whether isRaised then holds decides the shadowed card, the rename button and the
 * hidden separator. A left-button release asks the delegate to open the drive whose ID the row
 * holds.
 */
#include "ui/addcloud/CLXCloudTableCellView.h"

#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXImageAndColorButton.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/DesignGeometry.h"
#include "ui/controls/DrawnShadow.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The label ignores text interaction and lets mouse events pass, so presses reach the row itself.
QLabel* makeLabel(QWidget* parent, const QString& name, qreal size, const QString& colourKey)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Names and addresses come from the server: never rich text.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SkinPalette(colourKey));
    label->setPalette(palette);
    return label;
}

// Image names are built from the base plus a suffix, e.g. "mycloud_icon_cancel_hover". The hover
// image fills two of the four slots.
void setImages(CLXImageAndColorButton* button, const QString& base)
{
    const QImage hover = Bundle::imageNamed(base + QStringLiteral("_hover"));
    button->mouseDownImage(Bundle::imageNamed(base + QStringLiteral("_pressed")), hover,
                           Bundle::imageNamed(base + QStringLiteral("_normal")), hover);
}

} // namespace

CLXCloudTableCellView::CLXCloudTableCellView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cloudTabCell"));
    setMouseTracking(true);
    setFixedHeight(kRowHeight);
    awakeFromNib();
}

void CLXCloudTableCellView::awakeFromNib()
{
    m_cloudImageView = new QLabel(this);
    m_cloudImageView->setObjectName(QStringLiteral("cloudImageView"));
    m_cloudImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cloudImageView->setScaledContents(true);
    m_cloudName = makeLabel(this, QStringLiteral("cloudName"), 14, QStringLiteral("text_normalColor"));
    m_cloudPerson = makeLabel(this, QStringLiteral("cloudPerson"), 12, QStringLiteral("text_explainColor"));
    m_cloudSize = makeLabel(this, QStringLiteral("cloudSize"), 12, QStringLiteral("text_explainColor"));
    m_cloudTime = makeLabel(this, QStringLiteral("cloudTime"), 12, QStringLiteral("text_explainColor"));
    m_deleteBtn = new CLXImageAndColorButton(this);
    m_deleteBtn->setObjectName(QStringLiteral("deleteBtn"));
    setImages(m_deleteBtn, QStringLiteral("mycloud_icon_cancel"));
    m_editBtn = new CLXImageAndColorButton(this);
    m_editBtn->setObjectName(QStringLiteral("editBtn"));
    setImages(m_editBtn, QStringLiteral("mycloud_icon_rename"));
    m_editBtn->hide();
    m_underLineView = new CLXWhiteView(this);
    m_underLineView->setObjectName(QStringLiteral("underLineView"));
    m_underLineView->setBackgroundColor(SkinPalette(QStringLiteral("line_windowColor")));
    m_underLineView->setAttribute(Qt::WA_TransparentForMouseEvents);
    layoutParts();
}

void CLXCloudTableCellView::layoutParts()
{
    const int w = width();
    const int h = height();
    m_cloudImageView->setGeometry(24, (h - 40) / 2 - 2, 40, 40);
    // Text gets 38% of the width minus 80, and at least 80. For w = 800, textWidth = 224, sizeX =
    // 314 and rest = max(120, 396) = 396. The size label then sits at 314 and the time label at
    // 512, each 198 wide.
    const int textWidth = std::max(80, w * 38 / 100 - 80);
    m_cloudName->setGeometry(80, h / 2 - 24, textWidth, 20);
    m_cloudPerson->setGeometry(80, h / 2, textWidth, 18);
    const int sizeX = 80 + textWidth + 10;
    const int rest = std::max(120, w - sizeX - 90);
    m_cloudSize->setGeometry(sizeX, h / 2 - 11, rest / 2, 18);
    m_cloudTime->setGeometry(sizeX + rest / 2, h / 2 - 11, rest / 2, 18);
    // The delete button sits 44 points from the right edge, and the rename button 30 points left
    // of it.
    m_deleteBtn->setGeometry(w - 44, (h - 20) / 2 - 2, 20, 20);
    m_editBtn->setGeometry(w - 74, (h - 20) / 2 - 2, 20, 20);
    // The separator is inset 20 on each side. Its width never goes below 0 on very narrow rows.
    m_underLineView->setGeometry(20, h - 1, std::max(0, w - 40), 1);
}

void CLXCloudTableCellView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void CLXCloudTableCellView::setState(MouseState state)
{
    m_buttonType = state;
    // The raised look carries the rename button and hides the separator.
    m_underLineView->setVisible(!isRaised());
    m_editBtn->setVisible(isRaised());
    update();
}

void CLXCloudTableCellView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setState(MouseState::Entered);
}

void CLXCloudTableCellView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setState(MouseState::Exited);
}

void CLXCloudTableCellView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons go to the base class and leave the row's state unchanged.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setState(MouseState::Down);
}

void CLXCloudTableCellView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    setState(MouseState::Up);
    // Where the release falls does not matter: a press on the row opens its drive.
    if (m_delegate)
        m_delegate->jumpCloudView(m_driveID);
}

void CLXCloudTableCellView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = DesignGeometry::toQt(5, 5, width() - 10, height() - 2, height());
    QPainterPath path;
    path.addRoundedRect(card, 3, 3);
    // The shadow is painted before the card fill, so the fill covers it and only the offset edge
    // shows.
    if (isRaised())
        DrawnShadow::draw(painter, path, SkinPalette(QStringLiteral("shadow_Color")), QPointF(0, 2), 5);
    painter.fillPath(path, SkinPalette(QStringLiteral("mainView_bgColor")));
}
