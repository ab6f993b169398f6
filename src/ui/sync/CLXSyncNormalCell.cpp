/*
 * Shows one row of a list of selected drive items: the item's icon and name, plus a close button
 * that appears while the pointer is over the row. Clicking the close button only asks the delegate
 * to drop the row's model; the cell changes nothing itself. The icon and name ignore the mouse, so
 * hover and press events reach the cell, which switches the button's visibility through
 * setButtonType.
 */
#include "ui/sync/CLXSyncNormalCell.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LabelImage.h"

#include <QLabel>
#include <QPixmap>

CLXSyncNormalCell::CLXSyncNormalCell(QWidget* parent) : QWidget(parent)
{
    m_imgView = new QLabel(this);
    m_imgView->setScaledContents(true);
    m_name = new QLabel(this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 13));
    QPalette p = m_name->palette();
    p.setColor(QPalette::WindowText, SkinPalette(QStringLiteral("text_normalColor")));
    m_name->setPalette(p);
    m_imgView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_deleteButton = new CLXToolBarButton(this);
    m_deleteButton->setMouseExitedImg(Bundle::imageNamed(QStringLiteral("transfer_close")),
                                      Bundle::imageNamed(QStringLiteral("transfer_close2")),
                                      Bundle::imageNamed(QStringLiteral("transfer_close3")),
                                      Bundle::imageNamed(QStringLiteral("transfer_close")));
    m_deleteButton->setTarget(this);
    m_deleteButton->setAction("deleteItem");
    m_deleteButton->hide();
    setMouseTracking(true);
}

void CLXSyncNormalCell::setModel(const std::shared_ptr<CLXDriveModel>& model)
{
    m_model = model;
    // A null model or an empty display name shows the localized unknown_id text, and a null model
    // also clears the icon.
    QString text = model ? model->displayName() : QString();
    if (text.isEmpty())
        text = LocalizedText(QStringLiteral("unknown_id"));
    m_name->setText(text);
    QImage icon;
    if (model)
        icon = !model->iConimage().isNull() ? model->iConimage() : model->transferImage();
    LabelImage::set(m_imgView, icon);
}

void CLXSyncNormalCell::deleteItem(QObject*)
{
    // If the delegate is gone or does not implement CLXSyncNormalCellDelegate, the click does
    // nothing.
    auto* d = dynamic_cast<CLXSyncNormalCellDelegate*>(m_delegate.data());
    if (d)
        d->deleteSyncSelectedItemWithCurModel(model());
}

void CLXSyncNormalCell::setButtonType(MouseState state)
{
    // Repeating the same state skips the repaint. Exited, or any state other than Entered, Down or
    // Up, hides the close button.
    if (m_buttonType == state)
        return;
    m_buttonType = state;
    m_deleteButton->setVisible(state == MouseState::Entered || state == MouseState::Down
                               || state == MouseState::Up);
    update();
}

void CLXSyncNormalCell::enterEvent(QEnterEvent*) { setButtonType(MouseState::Entered); }
void CLXSyncNormalCell::leaveEvent(QEvent*) { setButtonType(MouseState::Exited); }

void CLXSyncNormalCell::mousePressEvent(QMouseEvent* event)
{
    setButtonType(MouseState::Down);
    QWidget::mousePressEvent(event);
}

void CLXSyncNormalCell::mouseReleaseEvent(QMouseEvent* event)
{
    setButtonType(MouseState::Up);
    QWidget::mouseReleaseEvent(event);
}

void CLXSyncNormalCell::resizeEvent(QResizeEvent*)
{
    const int h = height();
    // For a 300 by 40 cell: icon 20x20 at (12,10), close button 16x16 at (270,12), name from x 40
    // and 224 wide, ending 36 before the right edge. The name width is clamped at 0 for narrow
    // cells.
    m_imgView->setGeometry(12, (h - 20) / 2, 20, 20);
    m_deleteButton->setGeometry(width() - 30, (h - 16) / 2, 16, 16);
    m_name->setGeometry(40, 0, std::max(0, width() - 40 - 36), h);
}
