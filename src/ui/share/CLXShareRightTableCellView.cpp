/*
 * Builds and fills one row widget of the share lists. The constructor creates the check box, the
 * icon, four text labels, a source box holding a cloud icon and name, and a more button that
 * starts hidden. setDriveModel copies one drive model into those widgets and then lays them out.
 * layoutColumns scales positions from a 1006-pixel design width, the same scale the header's
 * columnX uses, so the row's columns stay under the header titles. Enter, leave, press and release
 * events set m_buttonType, which paintEvent reads to draw the hover fill. Clicks on the check box
 * and the more button reach the delegate through cellSelectClick and more.
 */
#include "ui/share/CLXShareRightTableCellView.h"

#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/SkinPalette.h"
#include "core/TempHelper.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LabelImage.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Every text label of the row is made here: the labels take the same 12-point font, and their text
// format is PlainText, so a share name that looks like markup is shown literally rather than
// rendered as rich text.
QLabel* text(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    return l;
}

// A starred share's cloud by the provider table's name for its service word (the word
// alone says "google" for Google Drive); a word the table does not know shows as it came.
QString serviceName(const QString& service)
{
    const ProviderDescriptor* row = ProviderRegistry::find(service);
    return row && !row->displayKey.isEmpty() ? LocalizedText(row->displayKey) : service;
}

} // namespace

CLXShareRightTableCellView::CLXShareRightTableCellView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    m_checkBtn = new CLXCheckButton(this);
    // The check box calls the slot named by the action string on this cell, so renaming
    // cellSelectClick would silently disconnect clicks.
    m_checkBtn->setTarget(this);
    m_checkBtn->setAction("cellSelectClick");
    m_imgView = new QLabel(this);
    m_name = text(this);
    m_visitNumber = text(this);
    m_downLoadNumber = text(this);
    m_expireTime = text(this);
    m_sourceView = new QWidget(this);
    m_cloudImageView = new QLabel(m_sourceView);
    // The source box has fixed inner positions: a 20-pixel icon at 0 and the name starting at 26,
    // which leaves a 6-pixel gap between them.
    m_cloudImageView->setGeometry(0, 0, 20, 20);
    m_cloudName = text(m_sourceView);
    m_cloudName->setGeometry(26, 0, 140, 20);
    m_moreBtn = new CLXToolBarButton(this);
    const QImage more = Bundle::imageNamed(QStringLiteral("share_more"));
    m_moreBtn->setMouseExitedImg(more, more, more, more);
    m_moreBtn->setTarget(this);
    m_moreBtn->setAction("more");
    // The more button stays hidden until the pointer enters the row; enterEvent shows it.
    m_moreBtn->hide();
    // 1006 is the design width that layoutColumns scales from. At this width every column sits at
    // its design position.
    resize(1006, kHeight);
}

void CLXShareRightTableCellView::setCheckState(int state)
{
    m_checkBtn->setState(state);
}

void CLXShareRightTableCellView::setDriveModel(const CLXDriveModelPtr& model)
{
    // The model is stored even when it is null. In that case the labels keep whatever text an
    // earlier fill gave them.
    m_model = model;
    if (!model)
        return;
    setCheckState(model->checkState());
    // The icon falls back to transferImage when the model has no icon image. Either image is drawn
    // at 32 by 32.
    LabelImage::set(m_imgView, model->iConimage().isNull() ? model->transferImage() : model->iConimage(), QSize(32, 32));
    QPalette p = m_name->palette();
    // The palette is set again on every fill, because cells are reused for different rows.
    p.setColor(QPalette::WindowText, SkinPalette(QStringLiteral("text_normalColor")));
    for (QLabel* l : {m_name, m_visitNumber, m_downLoadNumber, m_expireTime})
        l->setPalette(p);
    // Name fallback order: the display name first, then the collection name, then a localized
    // placeholder text.
    if (!model->displayName().isEmpty())
        m_name->setText(model->displayName());
    else if (!model->shareCollectionName().isEmpty())
        m_name->setText(model->shareCollectionName());
    else
        m_name->setText(LocalizedText(QStringLiteral("unknown_id")));
    m_visitNumber->setText(QString::number(model->visit()));
    // The downloads column reads "done/limit". For example, downloadNumber 3 and maxDownload 10
    // give "3/10". A limit of 0 shows a localized text instead.
    m_downLoadNumber->setText(model->maxDownload() != 0
                                  ? QStringLiteral("%1/%2").arg(model->downloadNumber()).arg(model->maxDownload())
                                  : LocalizedText(QStringLiteral("ShareSetting_Modify_downloadCount_1")));
    const QString expiry = model->expireAT();
    // An empty expiry and the literal "--" are both treated as no expiry, and the localized text
    // is shown for them.
    m_expireTime->setText(!expiry.isEmpty() && expiry != QLatin1String("--")
                              ? expiry
                              : LocalizedText(QStringLiteral("ShareSetting_Modify_ValidTime_1")));
    // Own shares find their cloud by a chain: the drive id gives the bound drive, that gives its
    // manager, and the manager gives baseDrive. If any step fails, the source box is blank.
    if (m_isMyShare) {
        CLXCloudManager& hub = CLXCloudManager::singleton();
        const auto manager = hub.getCloudManager(hub.getBindDrive(model->driveID()));
        const auto drive = manager ? manager->baseDrive() : nullptr;
        // A drive no longer linked shows no cloud at all.
        LabelImage::set(m_cloudImageView, drive ? TempHelper::getCloudImage(drive->driveType()) : QImage(), QSize(20, 20));
        m_cloudName->setText(drive ? drive->driveName() : QString());
    } else {
        const QString service = model->shareCollectionSerVice();
        // An empty service word gives no cloud icon. The name still goes through serviceName.
        LabelImage::set(m_cloudImageView, service.isEmpty() ? QImage() : TempHelper::getCloudImage(service), QSize(20, 20));
        m_cloudName->setText(serviceName(service));
    }
    // Visit and download counts only show on the own-shares tab. This works only if setIsMyShare
    // ran before this call.
    m_visitNumber->setVisible(m_isMyShare);
    m_downLoadNumber->setVisible(m_isMyShare);
    // Hidden again on every fill, so a reused cell does not keep a more button left over from an
    // earlier hover.
    m_moreBtn->hide();
    layoutColumns();
}

void CLXShareRightTableCellView::layoutColumns()
{
    const qreal w = width();
    // The top of a 20-pixel label centred vertically. With kHeight 54 this gives 17.
    const int mid = (height() - 20) / 2;
    m_checkBtn->setGeometry(27, (height() - 15) / 2, 15, 15);
    m_imgView->setGeometry(51, (height() - 32) / 2, 32, 32);
    // at maps a design x to the current width. For example, at width 2012, at(276) is 552.
    const auto at = [w](int n) { return int(w * n / 1006.0); };
    // The name runs from x 91 to 8 pixels before the visits column. At width 1006 that is 276 − 91
    // − 8 = 177 pixels. The width is clamped at 0 for narrow rows.
    m_name->setGeometry(91, mid, std::max(0, at(276) - 91 - 8), 20);
    m_visitNumber->setGeometry(at(276), mid, at(428) - at(276) - 8, 20);
    m_downLoadNumber->setGeometry(at(428), mid, at(564) - at(428) - 8, 20);
    m_expireTime->setGeometry(at(564), mid, at(738) - at(564) - 8, 20);
    // The source box stops 48 pixels short of the right edge. That leaves room for the 36-pixel
    // more button placed at width − 44.
    m_sourceView->setGeometry(at(738), mid, std::max(0, int(w) - at(738) - 48), 20);
    m_moreBtn->setGeometry(int(w) - 44, (height() - 24) / 2, 36, 24);
}

void CLXShareRightTableCellView::resizeEvent(QResizeEvent*)
{
    layoutColumns();
}

void CLXShareRightTableCellView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The hover fill shows only while the state is Entered or Down. After a release the state is
    // Up, so the fill disappears even though the pointer is still over the row.
    if (m_buttonType == MouseState::Entered || m_buttonType == MouseState::Down)
        painter.fillRect(rect(), SkinPalette(QStringLiteral("mainView_bgColor_down")));
    // A 1-pixel separator at the bottom edge, inset 20 pixels on each side.
    painter.fillRect(QRectF(20, height() - 1, width() - 40, 1), SkinPalette(QStringLiteral("line_windowColor")));
}

void CLXShareRightTableCellView::enterEvent(QEnterEvent*)
{
    // The row repaints only when the state changes. The more button is shown on every enter
    // regardless.
    if (m_buttonType != MouseState::Entered) {
        m_buttonType = MouseState::Entered;
        update();
    }
    m_moreBtn->show();
}

void CLXShareRightTableCellView::leaveEvent(QEvent*)
{
    if (m_buttonType != MouseState::Exited) {
        m_buttonType = MouseState::Exited;
        update();
    }
    m_moreBtn->hide();
}

void CLXShareRightTableCellView::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from propagating to the parent widget.
    m_buttonType = MouseState::Down;
    update();
    event->accept();
}

void CLXShareRightTableCellView::mouseReleaseEvent(QMouseEvent* event)
{
    m_buttonType = MouseState::Up;
    update();
    event->accept();
}

void CLXShareRightTableCellView::cellSelectClick(QObject*)
{
    // Without a delegate the click does nothing. The check button itself is passed along so the
    // receiver can read its new state.
    if (m_delegate)
        m_delegate->shareCellCheckClick(m_checkBtn, m_cellRow);
}

void CLXShareRightTableCellView::more(QObject*)
{
    // The model and the button are both passed: the button lets the receiver anchor its menu to
    // this row.
    if (m_delegate)
        m_delegate->shareCellMoreClick(m_model, m_moreBtn);
}
