/*
 * Shows image rows one at a time in a modal window. Each row first shows its icon, then its
 * thumbnail or original image is fetched through the row's manager. The bytes are decoded on a
 * background queue and placed in a zoomable, rotatable image view, with a bottom bar for full
 * screen, a zoom slider, paging, rotation and loading the original. ThumbBridge passes the
 * manager's callbacks on only for the shown row while a load runs, and m_loadNumber stamps each
 * load so results that arrive after paging, a failure or closing are dropped. However the window
 * closes, the event filter runs windowClosing once, which detaches from every manager and deletes
 * the controller later; the destructor then deletes the window.
 */
#include "ui/dialogs/CLXPreviewWindowController.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXCirclLoadingView.h"
#include "ui/controls/CLXCustomView.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/controls/LabelImage.h"
#include "ui/windows/CLXUpgradeWindow.h"

#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>

#include <cmath>
#include <numbers>

namespace {

// Pixel sizes: the title strip at the top, the bottom bar's height, and the gap left under the
// bar; kButtonSize is the side of each square bar button.
constexpr int kTitleHeight = 40;
constexpr int kBarHeight = 56;
constexpr int kBarBottom = 16;
constexpr int kButtonSize = 32;

QImage image(const QString& name)
{
    return Bundle::imageNamed(name);
}

// Sets four images: the name itself and the name with "2", "3" and "4" appended (for example
// "preview_zoom", "preview_zoom2" and so on), then repaints the button.
void setLooks(CLXToolBarButton* button, const QString& name)
{
    button->setMouseExitedImg(image(name), image(name + QLatin1Char('2')), image(name + QLatin1Char('3')),
                              image(name + QLatin1Char('4')));
    button->update();
}

// "%@" (or "%1$@", "%2$@") of a string table's format, filled in turn.
QString fillFormat(QString format, const QStringList& args)
{
    // Argument i fills every "%N$@" with N = i + 1; if that form is absent, it fills only the
    // first "%@" still left. "%@ of %@" with {"3","7"} gives "3 of 7", while "%2$@/%1$@" gives
    // "7/3".
    for (int i = 0; i < args.size(); ++i) {
        // "%%1$@" with arg(1) becomes "%1$@", because arg replaces the "%1" that follows the first
        // percent sign.
        const QString positional = QStringLiteral("%%1$@").arg(i + 1);
        if (format.contains(positional)) {
            format.replace(positional, args[i]);
        } else {
            const int at = format.indexOf(QLatin1String("%@"));
            if (at >= 0)
                format.replace(at, 2, args[i]);
        }
    }
    return format;
}

QSize measured(const QString& text)
{
    const QRectF bounds = StringHelper::calcuTextBounds(text, DesignFonts::font(QStringLiteral("Helvetica Neue"), 16));
    // Adds 3 pixels to the width and rounds both sides up, so bounds of 57.2 × 18.4 give a label
    // of 61 × 19.
    return {int(std::ceil(bounds.width() + 3)), int(std::ceil(bounds.height()))};
}

// tooLarge tells a refused picture apart from bytes that simply did not decode, which leave image
// null with tooLarge false.
struct Decoded {
    QImage image;
    bool tooLarge = false;
};

// The picture in the bytes, refused when its declared size would take more than the
// image view's limit once decoded.
Decoded decode(const QByteArray& bytes)
{
    Decoded out;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the image's metadata while reading.
    reader.setAutoTransform(true);
    const qint64 limit = qint64(CLXIKimageView::decodingLimitMegabytes()) * 1024 * 1024;
    const QSize size = reader.size();
    // The check assumes 4 bytes per pixel and works in bytes. With a 256 MB limit (268,435,456
    // bytes), 8000 × 8000 needs 256,000,000 and decodes, while 9000 × 9000 needs 324,000,000 and
    // is refused. When the header gives no size, this check is skipped.
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > limit) {
        out.tooLarge = true;
        return out;
    }
    // QImageReader takes this limit in megabytes; a read that needs more returns a null image,
    // which also covers pictures whose size was unknown above.
    reader.setAllocationLimit(CLXIKimageView::decodingLimitMegabytes());
    out.image = reader.read();
    return out;
}

} // namespace

// The preview's ear on a manager: answers about its current image only.
class CLXPreviewWindowController::ThumbBridge : public CLXDriveDelegate {
public:
    explicit ThumbBridge(CLXPreviewWindowController* owner) : m_owner(owner) { }
    // Passes the call on only while the controller exists and is open, the row is the one on
    // screen and a load is running, so answers for rows paged away from or loads already ended do
    // nothing.
    void loadThumImageCompleteWithModel(const CLXDriveModelPtr& row) override
    {
        if (m_owner && !m_owner->m_closed && row == m_owner->m_curEntity && m_owner->m_isLoading)
            m_owner->loadThumImageComplete();
    }
    void loadThumImageFailWithModel(const CLXDriveModelPtr& row) override
    {
        if (m_owner && !m_owner->m_closed && row == m_owner->m_curEntity && m_owner->m_isLoading)
            m_owner->loadThumImageFail();
    }

private:
    // Becomes null once the controller is destroyed, which stops the bridge from reaching it.
    QPointer<CLXPreviewWindowController> m_owner;
};

// The preview area: lays the parts out again whenever its size changes.
class CLXPreviewWindowController::Content : public QWidget {
public:
    Content(CLXPreviewWindowController* owner) : m_owner(owner) { }

protected:
    // Every resize of the content area, including the first layout and full screen, re-places the
    // title, image area, bar, spinner and retry text.
    void resizeEvent(QResizeEvent*) override
    {
        if (m_owner)
            m_owner->layoutContent();
    }

private:
    QPointer<CLXPreviewWindowController> m_owner;
};

// This form uses the given manager for every row and attaches the bridge to it at construction.
CLXPreviewWindowController::CLXPreviewWindowController(const QList<CLXDriveModelPtr>& photos,
                                                       const std::shared_ptr<CLXBaseManager>& manager,
                                                       const CLXDriveModelPtr& curEntity, QObject* parent)
    : QObject(parent), m_photoArray(photos), m_curEntity(curEntity), m_baseManager(manager)
{
    awakeFromNib();
}

// This form has no manager of its own: managerForCurrent looks one up from each row's drive
// whenever a load starts.
CLXPreviewWindowController::CLXPreviewWindowController(const QList<CLXDriveModelPtr>& photos,
                                                       const CLXDriveModelPtr& curEntity, QObject* parent)
    : QObject(parent), m_photoArray(photos), m_curEntity(curEntity), m_isOtherPreview(true)
{
    awakeFromNib();
}

CLXPreviewWindowController::~CLXPreviewWindowController()
{
    // Marked closed first so the bridge and any decode already on its way stop touching this
    // object while it is torn down.
    m_closed = true;
    leaveManagers();
    if (m_window)
        m_window->removeEventFilter(this);
    // The window is not deleted on close (see awakeFromNib), so it is deleted here; a null
    // QPointer makes this a no-op.
    delete m_window.data();
}

// Keeps only non-null rows of image type, in their original order.
QList<CLXDriveModelPtr> CLXPreviewWindowController::imagesOf(const QList<CLXDriveModelPtr>& rows)
{
    QList<CLXDriveModelPtr> images;
    for (const auto& row : rows) {
        if (row && row->fileTypeEnum() == FileTypeCode::Image)
            images << row;
    }
    return images;
}

void CLXPreviewWindowController::awakeFromNib()
{
    // The bridge must exist before any manager is given it as its thumbnail delegate further down.
    m_thumb = std::make_shared<ThumbBridge>(this);
    m_window = new CLXUpgradeWindow(QRect(0, 0, 900, 640));
    // Closing only hides the window: the Close event is caught by eventFilter, and the window is
    // deleted by the destructor.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setWindowModality(Qt::ApplicationModal);
    // Kept for the eventFilter check, which tells the window's own Close event apart from events
    // on the bar's labels.
    m_windowObject = m_window;
    m_window->installEventFilter(this);

    auto* content = new Content(this);
    m_bgWhiteView = content;
    content->setAutoFillBackground(true);
    QPalette bg = content->palette();
    bg.setColor(QPalette::Window, SkinPalette(QStringLiteral("AddCloud_bg_AnimationColor")));
    content->setPalette(bg);

    m_imageScrollView = new QScrollArea(content);
    m_imageScrollView->setFrameShape(QFrame::NoFrame);
    m_imageView = new CLXIKimageView;
    m_imageView->placeInScrollView(m_imageScrollView);
    m_imageView->setPreviewDelegate(this);
    m_imageView->setBackgroundColor(SkinPalette(QStringLiteral("AddCloud_bg_AnimationColor")));

    m_topView = new CLXBorderRectAndColorView(content);
    m_topView->setBackground(SkinPalette(QStringLiteral("mainView_bgColor")));
    m_topView->setLuCorner(true, false, true, false, 5);
    m_titleImageView = new QLabel(m_topView);
    m_titleImageView->setScaledContents(true);
    m_imageTitle = new QLabel(m_topView);
    m_imageTitle->setTextFormat(Qt::PlainText);
    m_imageTitle->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 13));
    QPalette tp = m_imageTitle->palette();
    tp.setColor(QPalette::WindowText, SkinPalette(QStringLiteral("text_normalColor")));
    m_imageTitle->setPalette(tp);
    // The window's own buttons sit at the title bar's left end.
    if (auto* buttons = m_window->maxAndminView()) {
        buttons->setParent(m_topView);
        // Centres the buttons vertically in the 40-pixel title strip, 10 pixels from its left
        // edge.
        buttons->move(10, (kTitleHeight - buttons->height()) / 2);
        buttons->show();
    }

    m_loadingIndicator = new CLXCirclLoadingView(content);
    m_loadingIndicator->resize(40, 40);
    m_loadingIndicator->hide();

    m_loadAgainText = new CLXCanClickText(content);
    const QString retry = LocalizedText(QStringLiteral("NOData_ShareCreate_Retry"));
    m_loadAgainText->setAlignment(Qt::AlignHCenter);
    // Only the "retry" word is a link. textView compares the link with the same localized string,
    // so both must come from the same key.
    m_loadAgainText->setNormalString(LocalizedText(QStringLiteral("preview_failed_text")) + QLatin1Char(' ') + retry,
                                     retry, retry, QString(), SkinPalette(QStringLiteral("text_normalColor")),
                                     SkinPalette(QStringLiteral("text_click_normalColor")),
                                     SkinPalette(QStringLiteral("text_click_enterColor")),
                                     SkinPalette(QStringLiteral("text_click_downColor")),
                                     DesignFonts::font(QStringLiteral("Helvetica Neue"), 14));
    m_loadAgainText->setReadOnly(true);
    m_loadAgainText->setDelegate(this);
    m_loadAgainText->resize(420, 30);
    m_loadAgainText->hide();

    m_bottomView = new CLXCustomView(content);
    m_bottomView->setIsPreview(true);
    // Each bar button calls this controller's method whose name is given as the action; these
    // names must match those methods.
    auto button = [this](const QString& images, const char* action) {
        auto* b = new CLXToolBarButton(m_bottomView);
        b->resize(kButtonSize, kButtonSize);
        setLooks(b, images);
        b->setTarget(this);
        b->setAction(action);
        return b;
    };
    auto label = [this](const QString& text) {
        auto* l = new QLabel(text, m_bottomView);
        l->setTextFormat(Qt::PlainText);
        l->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 16));
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, SkinPalette(QStringLiteral("btnTitle_hightLight_Color")));
        l->setPalette(p);
        return l;
    };
    m_fullScreenBtn = button(QStringLiteral("preview_fullmac"), "doZoomWindow");
    m_fullScreenLabel = label(LocalizedText(QStringLiteral("preview_fullScreen_label")));
    m_zoomMaxButton = button(QStringLiteral("preview_zoom"), "doZoom");
    m_zoomLabel = label(LocalizedText(QStringLiteral("preview_zoom_label")));
    m_leftButton = button(QStringLiteral("preview_leftmac"), "doLeftButton");
    m_leftRightLabel = label(QString());
    m_rightButton = button(QStringLiteral("preview_rightmac"), "doRightButton");
    // One rotate button: a quarter turn clockwise.
    m_roteButton = button(QStringLiteral("preview_rotemac"), "rotateRight");
    m_roteLabel = label(LocalizedText(QStringLiteral("Preview_Bottom_Rotate")));
    m_hdButton = button(QStringLiteral("preview_hdmac"), "loadOriginalImage");
    m_hdLabel = label(LocalizedText(QStringLiteral("Preview_Bottom_OriginalImage")));
    // Pairs each label with its button so that clicking the word acts like clicking the button;
    // see eventFilter. The paging label has no button of its own.
    m_labelButtons = {{m_fullScreenLabel, m_fullScreenBtn},
                      {m_zoomLabel, m_zoomMaxButton},
                      {m_roteLabel, m_roteButton},
                      {m_hdLabel, m_hdButton}};
    for (const auto& [word, owner] : std::as_const(m_labelButtons))
        word->installEventFilter(this);

    m_sliderBgView = new CLXCustomView(content);
    m_sliderBgView->setIsPreview(true);
    m_sliderBgView->resize(44, 160);
    m_scaleSlider = new QSlider(Qt::Vertical, m_sliderBgView);
    m_scaleSlider->setGeometry(12, 10, 20, 140);
    // The slider moves in thousandths of the zoom factor.
    m_scaleSlider->setRange(int(std::lround(kMinZoom * 1000)), int(std::lround(kMaxZoom * 1000)));
    // 1000 stands for a zoom factor of 1.0.
    m_scaleSlider->setValue(1000);
    // Moving the slider sets the zoom directly; scaleImageViewWithZoomFactor blocks this signal
    // when it moves the slider itself.
    connect(m_scaleSlider, &QSlider::valueChanged, this, &CLXPreviewWindowController::doScaleSliderClick);
    m_sliderBgView->hide();

    m_window->setContentView(content);
    if (auto* close = m_window->closeButton()) {
        close->setTarget(this);
        // The window's own close button takes the same path as closeWindow, and its zoom button
        // takes the same path as the bar's full-screen button.
        close->setAction("closeWindow");
    }
    if (auto* zoom = m_window->maxButton()) {
        zoom->setTarget(this);
        zoom->setAction("doZoomWindow");
    }

    // A press outside the zoom button and the slider closes the slider.
    InputBroadcast::install();
    m_observers.add(InputBroadcast::globalMouseDown, [this](const Notification& n) {
        // Only a visible slider needs checking; every other press in the application is ignored
        // here.
        if (!m_sliderBgView->isVisible())
            return;
        const InputEvent event = n.object.value<InputEvent>();
        if (!event.isOver(m_zoomMaxButton) && !event.isOver(m_sliderBgView))
            m_sliderBgView->hide();
    });

    // The single-manager form attaches now. The other form attaches per load, and each manager is
    // recorded in m_managers so leaveManagers can detach it later.
    if (!m_isOtherPreview && m_baseManager) {
        m_baseManager->setThumDelegate(m_thumb);
        m_managers << m_baseManager;
    }
    showTitle();
    showPosition();
    // Loading the original is offered only while the row does not have it yet.
    m_hdButton->setEnabled(!(m_curEntity && m_curEntity->isHaveOriginalImage()));
    setBottomViewContentFrame();
    // The file's icon stands in until the picture comes.
    const QImage placeholder = m_curEntity ? (m_curEntity->transferImage().isNull() ? m_curEntity->iConimage()
                                                                                    : m_curEntity->transferImage())
                                           : QImage();
    // openImage ignores a null image, so with no row the view stays empty. Otherwise it records
    // this row as shown and resets the rotation.
    openImage(placeholder);
    // Hides the spinner and retry text before loadThumPicture starts the first load.
    showPhotosWithisFailed(false);
    loadThumPicture();
}

// Centres the window on the top-level window of `over`. For example, a 900 × 640 window over a
// 1200 × 800 frame at (100, 50) lands at (250, 130). Without `over`, it centres on the primary
// screen's free area.
void CLXPreviewWindowController::showOver(QWidget* over)
{
    const QSize size = m_window->size();
    QRect frame(QPoint(), size);
    if (over && over->window()) {
        const QRect main = over->window()->frameGeometry();
        frame.moveTopLeft(main.topLeft() + QPoint((main.width() - size.width()) / 2, (main.height() - size.height()) / 2));
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        frame.moveCenter(screen->availableGeometry().center());
    }
    m_window->move(frame.topLeft());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// ---------------------------------------------------------------- layout

void CLXPreviewWindowController::layoutContent()
{
    // The bar's y is set here from the height (640 high gives 640 − 56 − 16 = 568), and
    // setBottomViewContentFrame then sets its x and width. The spinner is re-centred only when
    // shown, and the bar and slider are raised so they float over the image area.
    const int w = m_bgWhiteView->width();
    const int h = m_bgWhiteView->height();
    m_topView->setGeometry(0, 0, w, kTitleHeight);
    m_titleImageView->setGeometry(100, (kTitleHeight - 20) / 2, 20, 20);
    m_imageTitle->setGeometry(126, 0, std::max(0, w - 136), kTitleHeight);
    m_imageScrollView->setGeometry(0, kTitleHeight, w, std::max(0, h - kTitleHeight));
    m_bottomView->setGeometry(m_bottomView->x(), h - kBarHeight - kBarBottom, m_bottomView->width(), kBarHeight);
    setBottomViewContentFrame();
    if (m_loadingIndicator->isVisible())
        m_loadingIndicator->move((w - m_loadingIndicator->width()) / 2,
                                 kTitleHeight + (m_imageScrollView->height() - m_loadingIndicator->height()) / 2);
    if (m_failed)
        showFailure();
    m_bottomView->raise();
    m_sliderBgView->raise();
}

void CLXPreviewWindowController::setBottomViewContentFrame()
{
    // The bar is the labels' measured widths plus a fixed 336 pixels. Labels summing to 300 give a
    // 636-wide bar, centred at x = 132 in a 900-wide area.
    QLabel* labels[] = {m_fullScreenLabel, m_zoomLabel, m_leftRightLabel, m_roteLabel, m_hdLabel};
    int sum = 0;
    for (QLabel* l : labels) {
        l->resize(measured(l->text()));
        sum += l->width();
    }
    const int barWidth = int(std::ceil(sum + 336.0));
    const int barHeight = kBarHeight;
    m_bottomView->setGeometry((m_bgWhiteView->width() - barWidth) / 2, m_bottomView->y(), barWidth, barHeight);
    // Items are laid out left to right from 20 pixels in, each button followed by its label, with
    // 20-pixel gaps between groups. The paging label sits between its two arrows.
    int x = 20;
    auto placeButton = [&](CLXToolBarButton* b) {
        // A 32-pixel button in the 56-pixel bar sits at y = 12. A 19-pixel label sits at ceil(18.5
        // − 1) = 18.
        b->move(x, int(std::ceil((barHeight - b->height()) / 2.0)));
        x = int(std::ceil(x + b->width()));
    };
    auto placeLabel = [&](QLabel* l) {
        l->move(x, int(std::ceil((barHeight - l->height()) / 2.0 - 1)));
        x = int(std::ceil(x + l->width()));
    };
    placeButton(m_fullScreenBtn);
    placeLabel(m_fullScreenLabel);
    x += 20;
    placeButton(m_zoomMaxButton);
    placeLabel(m_zoomLabel);
    x += 20;
    placeButton(m_leftButton);
    placeLabel(m_leftRightLabel);
    placeButton(m_rightButton);
    x += 20;
    placeButton(m_roteButton);
    placeLabel(m_roteLabel);
    x += 20;
    placeButton(m_hdButton);
    placeLabel(m_hdLabel);
    // Places the slider's middle 20 pixels right of the zoom button's left edge, and 6 pixels
    // above the bar.
    m_sliderBgView->move(m_bottomView->x() + m_zoomMaxButton->x() + 20 - m_sliderBgView->width() / 2,
                         m_bottomView->y() - m_sliderBgView->height() - 6);
}

void CLXPreviewWindowController::showTitle()
{
    if (!m_curEntity)
        return;
    // The transfer image is used when there is one, with the file's icon otherwise; the
    // placeholder in awakeFromNib makes the same choice.
    const QImage icon = m_curEntity->transferImage().isNull() ? m_curEntity->iConimage() : m_curEntity->transferImage();
    LabelImage::set(m_titleImageView, icon);
    m_imageTitle->setText(m_curEntity->fileName());
}

int CLXPreviewWindowController::currentIndex() const
{
    // Returns −1 when the shown row is not in the list, including after windowClosing clears it.
    return int(m_photoArray.indexOf(m_curEntity));
}

void CLXPreviewWindowController::showPosition()
{
    const int index = currentIndex();
    const bool none = m_photoArray.isEmpty() || index < 0;
    // Shows "0" and "0" when the list is empty or the row is not in it. The third of seven rows
    // fills "3" and "7" into the localized format.
    m_leftRightLabel->setText(fillFormat(LocalizedText(QStringLiteral("preview_leftRight_label")),
                                         {none ? QStringLiteral("0") : QString::number(index + 1),
                                          none ? QStringLiteral("0") : QString::number(m_photoArray.size())}));
}

// ---------------------------------------------------------------- loading

void CLXPreviewWindowController::startSpinner(bool centredInArea)
{
    const int w = m_bgWhiteView->width();
    // The original-image load centres the spinner in the whole content area; thumbnail loads
    // centre it in the image area below the title.
    if (centredInArea)
        m_loadingIndicator->move((w - m_loadingIndicator->width()) / 2,
                                 (m_bgWhiteView->height() - m_loadingIndicator->height()) / 2);
    else
        m_loadingIndicator->move((w - m_loadingIndicator->width()) / 2,
                                 kTitleHeight + (m_imageScrollView->height() - m_loadingIndicator->height()) / 2);
    m_loadingIndicator->show();
    m_loadingIndicator->raise();
    m_loadingIndicator->startAnimation();
    // While this is true, paging and loading the original are refused, so only one load runs at a
    // time.
    m_isLoading = true;
}

// Without the other-preview flag, this returns the fixed manager. Otherwise, each call drops the
// previous manager, finds the one bound to the row's drive, attaches the bridge to it and records
// it. It returns null when the row or its drive has no manager.
std::shared_ptr<CLXBaseManager> CLXPreviewWindowController::managerForCurrent()
{
    if (!m_isOtherPreview)
        return m_baseManager;
    m_baseManager.reset();
    if (!m_curEntity)
        return nullptr;
    auto& hub = CLXCloudManager::singleton();
    const auto drive = hub.getBindDrive(m_curEntity->driveID());
    m_baseManager = drive ? hub.getCloudManager(drive) : nullptr;
    if (m_baseManager) {
        m_baseManager->setThumDelegate(m_thumb);
        m_managers << m_baseManager;
    }
    return m_baseManager;
}

void CLXPreviewWindowController::loadThumPicture()
{
    if (m_closed)
        return;
    // A new number makes any decode still on its way from an earlier load drop its result.
    ++m_loadNumber;
    startSpinner(false);
    if (!m_curEntity) {
        loadThumImageFail();
        return;
    }
    // Cached data, meaning both the leading bytes and the path to the rest, is decoded straight
    // away without asking the manager.
    if (!m_curEntity->firstImageData().isEmpty() && !m_curEntity->otherImageDataPath().isEmpty()) {
        loadThumImageComplete();
        return;
    }
    // The manager's answer comes back through ThumbBridge as loadThumImageComplete or
    // loadThumImageFail.
    if (const auto manager = managerForCurrent())
        manager->matchingSqlite(m_curEntity, 2);
    else
        loadThumImageFail();
}

void CLXPreviewWindowController::loadOriginalImage(QObject*)
{
    if (m_isLoading || m_closed || !m_curEntity)
        return;
    ++m_loadNumber;
    startSpinner(true);
    // The cache is used only when the row already has its original; otherwise the manager is asked
    // for it.
    if (!m_curEntity->firstImageData().isEmpty() && !m_curEntity->otherImageDataPath().isEmpty()
        && m_curEntity->isHaveOriginalImage()) {
        loadThumImageComplete();
        return;
    }
    if (const auto manager = managerForCurrent())
        manager->matchingSqlite(m_curEntity);
    else
        loadThumImageFail();
}

void CLXPreviewWindowController::loadThumImageComplete()
{
    if (m_closed || !m_curEntity)
        return;
    // The row's state may have changed with this load, so the original button is enabled again
    // from it.
    m_hdButton->setEnabled(!m_curEntity->isHaveOriginalImage());
    m_hdButton->update();
    decodeAndShow(m_curEntity->firstImageData(), m_curEntity->otherImageDataPath());
}

void CLXPreviewWindowController::decodeAndShow(const QByteArray& head, const QString& restPath)
{
    // The stamp of the load that asked for this decode; a later load, failure or closing changes
    // m_loadNumber.
    const quint64 number = m_loadNumber;
    QPointer<CLXPreviewWindowController> self(this);
    // Read and decoded on a background queue; only the picture comes back.
    Dispatch::dispatchGlobal([self, number, head, restPath] {
        QByteArray bytes = head;
        QFile rest(restPath);
        const qint64 limit = qint64(CLXIKimageView::decodingLimitMegabytes()) * 1024 * 1024;
        bool tooLarge = false;
        // A path that is empty or cannot be opened leaves only the leading bytes to decode.
        if (!restPath.isEmpty() && rest.open(QIODevice::ReadOnly)) {
            // A file larger than the decoding limit is no picture the view would take.
            if (rest.size() > limit)
                tooLarge = true;
            else
                bytes += rest.readAll();
        }
        const Decoded decoded = tooLarge ? Decoded{QImage(), true} : decode(bytes);
        Dispatch::dispatchMain([self, number, decoded] {
            // Drops the result if the controller is gone, closed, or has started another load
            // since.
            if (!self || self->m_closed || self->m_loadNumber != number)
                return;
            if (decoded.tooLarge) {
                self->loadThumImageFail();
                return;
            }
            // Bytes that are no picture leave the view as it was.
            if (!decoded.image.isNull())
                self->openImage(decoded.image);
            self->showPhotosWithisFailed(false);
        });
    });
}

void CLXPreviewWindowController::loadThumImageFail()
{
    if (m_closed)
        return;
    // The new number stops a decode still on its way from replacing the failure picture.
    ++m_loadNumber;
    // The failure picture stands upright.
    m_shownEntity.reset();
    openImage(image(QStringLiteral("nodata_loadfailed")));
    showPhotosWithisFailed(true);
}

void CLXPreviewWindowController::openImage(const QImage& picture)
{
    // A null picture changes nothing: the view keeps what it shows, and the shown row is not
    // updated.
    if (picture.isNull())
        return;
    // Each item's picture opens upright; its full image keeps the turn given to its thumbnail.
    if (m_shownEntity != m_curEntity) {
        m_shownEntity = m_curEntity;
        m_imageView->setRotationAngle(0);
    }
    m_imageView->setImage(picture);
}

void CLXPreviewWindowController::showPhotosWithisFailed(bool isFailed)
{
    // Only shrinks: a picture larger than the area is fitted to it, while a smaller one keeps the
    // current zoom. A 1800 × 1200 picture in a 900 × 544 area gets min(0.5, 0.4533) = 0.4533.
    const QSizeF area = m_imageScrollView->viewport()->size();
    const QSizeF picture = m_imageView->imageSize();
    if (picture.width() > area.width() || picture.height() > area.height()) {
        const double fit = std::min(area.width() / picture.width(), area.height() / picture.height());
        m_imageView->setZoomFactor(fit);
    }
    m_imageView->setBackgroundColor(SkinPalette(QStringLiteral("AddCloud_bg_AnimationColor")));
    m_loadingIndicator->endAnimation();
    m_loadingIndicator->hide();
    m_isLoading = false;
    // Remembered so layoutContent re-places the retry text after each resize.
    m_failed = isFailed;
    if (isFailed)
        showFailure();
    else
        m_loadAgainText->hide();
}

void CLXPreviewWindowController::showFailure()
{
    const QImage failed = image(QStringLiteral("nodata_loadfailed"));
    const int areaW = m_bgWhiteView->width();
    const int areaH = m_bgWhiteView->height();
    // Puts the retry text's bottom 60 pixels below the failure picture's bottom, capped so it
    // stays inside the area. A 640-high area with a 200-high picture and 30-high text gives 220 +
    // 200 + 60 − 30 = 450.
    const int y = (areaH - failed.height()) / 2 + failed.height() + 60 - m_loadAgainText->height();
    m_loadAgainText->move((areaW - m_loadAgainText->width()) / 2, std::min(y, areaH - m_loadAgainText->height()));
    m_loadAgainText->show();
    m_loadAgainText->raise();
}

bool CLXPreviewWindowController::isFailed() const
{
    return m_failed;
}

bool CLXPreviewWindowController::textView(CLXCanClickText*, const QString& link, int)
{
    // Any other link does nothing, and the click is reported as handled either way.
    if (link == LocalizedText(QStringLiteral("NOData_ShareCreate_Retry")))
        loadThumPicture();
    return true;
}

// ---------------------------------------------------------------- paging, zoom, rotation

void CLXPreviewWindowController::page(int step)
{
    // No wrap-around: a step past either end is ignored. A row not in the list has index −1, so a
    // step right goes to the first row.
    if (m_isLoading || m_closed)
        return;
    const int next = currentIndex() + step;
    if (next < 0 || next >= m_photoArray.size())
        return;
    m_curEntity = m_photoArray.at(next);
    showPosition();
    showTitle();
    m_hdButton->setEnabled(!m_curEntity->isHaveOriginalImage());
    m_hdButton->update();
    loadThumPicture();
    // The position label's text has changed, so the bar is measured and laid out again.
    setBottomViewContentFrame();
}

void CLXPreviewWindowController::doLeftButton(QObject*)
{
    page(-1);
}

void CLXPreviewWindowController::doRightButton(QObject*)
{
    page(1);
}

double CLXPreviewWindowController::nextZoomFactor(double z, bool up)
{
    // Each step up multiplies by about √2, so two steps double the factor (1.0 → 1.414214 → 2.0);
    // each step down multiplies by about 1/√2. At or beyond the bound, the factor stays as it is.
    if (up)
        return z < kMaxZoom ? 1.414214 * z : z;
    return z > kMinZoom ? 0.7071068 * z : z;
}

void CLXPreviewWindowController::scaleImageViewWithZoomFactor(double zoomFactor, bool isMax)
{
    const double next = nextZoomFactor(zoomFactor, isMax);
    if (next != zoomFactor)
        m_imageView->setZoomFactor(next);
    m_imageView->setBackgroundColor(SkinPalette(QStringLiteral("AddCloud_bg_AnimationColor")));
    // The blocker stops the slider's valueChanged from setting the zoom a second time; the slider
    // shows the factor the view ended up with.
    const QSignalBlocker quiet(m_scaleSlider);
    m_scaleSlider->setValue(int(std::lround(m_imageView->zoomFactor() * 1000)));
}

void CLXPreviewWindowController::doZoom(QObject*)
{
    // The bar is laid out first so the slider appears at the zoom button's current place.
    setBottomViewContentFrame();
    m_sliderBgView->setVisible(!m_sliderBgView->isVisible());
    m_sliderBgView->raise();
}

void CLXPreviewWindowController::doScaleSliderClick(int value)
{
    // A slider value of 1500 gives a zoom factor of 1.5.
    m_imageView->setZoomFactor(value / 1000.0);
    m_imageView->setBackgroundColor(SkinPalette(QStringLiteral("AddCloud_bg_AnimationColor")));
}

void CLXPreviewWindowController::rotateLeft(QObject*)
{
    m_imageView->setRotationAngle(m_imageView->rotationAngle() + std::numbers::pi / 2);
}

void CLXPreviewWindowController::rotateRight(QObject*)
{
    // Subtracts π/2 radians from the view's current angle.
    m_imageView->setRotationAngle(m_imageView->rotationAngle() - std::numbers::pi / 2);
    m_imageView->setBackgroundColor(SkinPalette(QStringLiteral("AddCloud_bg_AnimationColor")));
}

// ---------------------------------------------------------------- window

void CLXPreviewWindowController::toggleWindowZoom(bool zoomed)
{
    // The window is zoomed or restored each time; `zoomed` only records the state that the button,
    // label and action now show.
    m_window->doZoomWindow();
    m_isZoomed = zoomed;
    const QSizeF area = m_imageScrollView->viewport()->size();
    const QSizeF picture = m_imageView->imageSize();
    if (picture.width() > area.width() || picture.height() > area.height())
        m_imageView->setZoomFactor(std::min(area.width() / picture.width(), area.height() / picture.height()));
    // The full-screen button switches its images and its action, so its next click restores the
    // default size.
    setLooks(m_fullScreenBtn, zoomed ? QStringLiteral("preview_in") : QStringLiteral("preview_fullmac"));
    m_fullScreenBtn->setAction(zoomed ? "doZoomDefaultWindow" : "doZoomWindow");
    m_fullScreenLabel->setText(LocalizedText(zoomed ? QStringLiteral("Preview_Bottom_Defaultscreent")
                                                    : QStringLiteral("preview_fullScreen_label")));
    // The label text has changed width, so the bar is laid out again.
    setBottomViewContentFrame();
}

void CLXPreviewWindowController::doZoomWindow(QObject*)
{
    toggleWindowZoom(!m_isZoomed);
}

void CLXPreviewWindowController::doZoomDefaultWindow(QObject*)
{
    // Records the default state, while the window itself is toggled back by toggleWindowZoom.
    toggleWindowZoom(false);
}

void CLXPreviewWindowController::leaveManagers()
{
    for (const auto& weak : m_managers) {
        // The delegate is cleared only if it is still this preview's bridge, so a manager already
        // given another delegate keeps it. Managers that no longer exist are skipped through the
        // weak pointer.
        if (auto manager = weak.lock(); manager && manager->thumDelegate() == m_thumb)
            manager->setThumDelegate({});
    }
    m_managers.clear();
}

void CLXPreviewWindowController::windowClosing()
{
    // Runs once even if the window sends Close more than once.
    if (m_closed)
        return;
    m_closed = true;
    ++m_loadNumber;
    m_observers.removeAll();
    leaveManagers();
    m_thumb.reset();
    m_photoArray.clear();
    m_baseManager.reset();
    // Deleting later lets the current event finish. The destructor then detaches from managers
    // again and deletes the window.
    deleteLater();
}

bool CLXPreviewWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // However the window closes, the preview stops listening and goes.
    if (watched == m_windowObject && event->type() == QEvent::Close)
        windowClosing();
    const bool press = event->type() == QEvent::MouseButtonPress;
    if (press || event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Pressing a label is consumed so that its release also comes here. A release inside the
        // label sends the paired button's action only when the button is enabled.
        for (const auto& [word, owner] : std::as_const(m_labelButtons)) {
            if (watched != word || mouse->button() != Qt::LeftButton)
                continue;
            // The press is the word's (so its release comes back here); the release
            // inside it sends the button's action, unless the button is disabled.
            if (!press && word->rect().contains(mouse->position().toPoint()) && owner->isEnabled())
                owner->sendAction();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CLXPreviewWindowController::closeWindow(QObject*)
{
    // Goes through the window's Close event, so the same windowClosing cleanup runs as for any
    // other way of closing.
    if (m_window)
        m_window->close();
}
