/*
 * Shows one picture or an animated GIF inside a scroll area, with zoom and rotation about the
 * window's centre. setImageWithURL decodes on a background thread and hands the result back to the
 * main thread; the result is dropped there when a newer request has started. The first frame is
 * kept for sizing. The overlay layer plays GIF frames by animating its content time, and
 * paintEvent asks it which frame is current. fitSize keeps the widget as large as the zoomed,
 * turned picture and never smaller than the viewport. setZoomFactor then moves the scroll position
 * so the point under the window's centre stays put.
 */
#include "ui/controls/CLXIKimageView.h"

#include "core/ImageDecodingLimit.h"
#include "core/SkinPalette.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXContentLayers.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>

namespace {


// A GIF with more frames than this plays the first ones only.
constexpr int kMaxFrames = 2000;
// Frames that carry no duration show this long.
constexpr double kDefaultFrameDuration = 0.05;

// Scrollers drawn over the viewport instead of beside it, so the window the
// picture is seen through keeps its size whether or not a scroller shows; thin
// and translucent, only their handle drawn.
class OverlayScrollerStyle : public QProxyStyle {
public:
    // The same 9 px is used for the bar's thickness and for its overlap with the viewport.
    static constexpr int extent = 9;

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_ScrollBarExtent || metric == PM_ScrollView_ScrollBarOverlap)
            return extent;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (control != CC_ScrollBar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // Nothing to scroll: no handle, as an idle scroller shows none.
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!bar || bar->maximum <= bar->minimum)
            return;
        // The handle is inset 2 px on every side and filled black at alpha 100 with 2.5 px
        // corners. No groove or arrows are drawn.
        const QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget).adjusted(2, 2, -2, -2);
        if (handle.isEmpty())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 100));
        painter->drawRoundedRect(QRectF(handle), 2.5, 2.5);
        painter->restore();
    }
};

// The delay of each picture of a GIF in hundredths of a second, read from the
// control extension before it (0 when it has none). The image reader reports a
// frame's delay only after it has read ahead, so small files get them shifted.
QList<int> gifDelays(const QString& path, int maxFrames)
{
    QList<int> delays;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return delays;
    // Reads one unsigned byte into out; false at end of file or on a read error.
    auto byte = [&file](int& out) {
        char c;
        if (!file.getChar(&c))
            return false;
        out = static_cast<unsigned char>(c);
        return true;
    };
    // Skips a chain of data sub-blocks, each a length byte and that many bytes, up to the
    // zero-length terminator. It fails when a read or seek fails before the terminator.
    auto skipSubBlocks = [&]() {
        int length = 0;
        while (byte(length) && length != 0) {
            if (!file.seek(file.pos() + length))
                return false;
        }
        return length == 0;
    };
    // The 13 bytes are the signature and version plus the logical screen descriptor. Byte 10 is
    // the descriptor's packed field.
    const QByteArray header = file.read(13);
    if (header.size() != 13 || !header.startsWith("GIF"))
        return delays;
    const int packed = static_cast<unsigned char>(header[10]);
    // A global colour table follows when the top bit is set, with 3 × 2^(n+1) bytes. Low bits of 7
    // mean 768 bytes to skip.
    if (packed & 0x80)
        file.seek(file.pos() + 3 * (1 << ((packed & 7) + 1)));
    int pending = 0;
    int block = 0;
    // The scan stops at the trailer (0x3B), at any block it does not know, at a short read, or
    // once maxFrames delays are collected.
    while (delays.size() < maxFrames && byte(block)) {
        if (block == 0x3B) {
            break;
        } else if (block == 0x21) {
            int label = 0;
            if (!byte(label))
                break;
            if (label == 0xF9) {
                int size = 0;
                if (!byte(size))
                    break;
                const QByteArray gce = file.read(size);
                if (gce.size() != size)
                    break;
                if (size >= 3)
                    pending = static_cast<unsigned char>(gce[1]) | (static_cast<unsigned char>(gce[2]) << 8);
                if (!skipSubBlocks())
                    break;
            } else if (!skipSubBlocks()) {
                break;
            }
        } else if (block == 0x2C) {
            const QByteArray descriptor = file.read(9);
            if (descriptor.size() != 9)
                break;
            // Byte 8 of the image descriptor is its packed field; a set top bit adds a local
            // colour table, sized as the global one.
            const int local = static_cast<unsigned char>(descriptor[8]);
            if (local & 0x80)
                file.seek(file.pos() + 3 * (1 << ((local & 7) + 1)));
            int minimumCodeSize = 0;
            if (!byte(minimumCodeSize) || !skipSubBlocks())
                break;
            delays.append(pending);
            // Reset after each picture, so a picture with no control extension of its own records
            // 0.
            pending = 0;
        } else {
            break;
        }
    }
    return delays;
}

} // namespace

struct CLXIKimageView::Decoded {
    bool ok = false;
    QString error;
    QImage image;
    bool gif = false;
    QList<QImage> frames;
    QList<double> durations;
};

// m_overlay holds GIF frames and their timing; the still picture lives in m_image.
CLXIKimageView::CLXIKimageView(QWidget* parent) : QWidget(parent), m_overlay(std::make_unique<CLXImageLayer>())
{
    setAcceptDrops(true);
    // Redraw only when the shown frame changes, not at every tick of the clock.
    connect(m_overlay.get(), &CLXLayer::changed, this, [this, last = -2]() mutable {
        const int index = m_overlay->presentationFrameIndex();
        if (index != last) {
            last = index;
            update();
        }
    });
}

CLXIKimageView::~CLXIKimageView()
{
    if (m_watchedViewport)
        m_watchedViewport->removeEventFilter(this);
}

void CLXIKimageView::placeInScrollView(QScrollArea* scrollView)
{
    // The view sizes itself through fitSize, so the area must not resize it. Both scrollers start
    // hidden, and setZoomFactor turns them on when the picture overflows. The style is parented to
    // the scroll area, so it goes away with it.
    scrollView->setFrameShape(QFrame::NoFrame);
    scrollView->setWidgetResizable(false);
    auto* style = new OverlayScrollerStyle;
    style->setParent(scrollView);
    scrollView->horizontalScrollBar()->setStyle(style);
    scrollView->verticalScrollBar()->setStyle(style);
    scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView->setWidget(this);
    // Only one viewport is watched at a time; its resizes re-run fitSize.
    if (m_watchedViewport)
        m_watchedViewport->removeEventFilter(this);
    m_watchedViewport = scrollView->viewport();
    m_watchedViewport->installEventFilter(this);
    fitSize();
}

QAbstractScrollArea* CLXIKimageView::scrollArea() const
{
    // As a scroll area's widget, the view's parent is the viewport, whose parent is the area. Any
    // other placement yields null, and then clipOrigin is (0, 0) and the scroll and scroller calls
    // do nothing.
    QWidget* up = parentWidget();
    if (!up)
        return nullptr;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget()); area && area->viewport() == up)
        return area;
    return nullptr;
}

QWidget* CLXIKimageView::superScrollView() const
{
    if (QAbstractScrollArea* area = scrollArea())
        return area;
    return parentWidget();
}

QWidget* CLXIKimageView::clipView() const
{
    QAbstractScrollArea* area = scrollArea();
    return area ? area->viewport() : nullptr;
}

QPointF CLXIKimageView::clipOrigin() const
{
    QAbstractScrollArea* area = scrollArea();
    if (!area)
        return {};
    // The scroll bar values are the clip origin in the view's own pixels.
    return QPointF(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
}

void CLXIKimageView::scrollClipView(const QPointF& origin)
{
    QAbstractScrollArea* area = scrollArea();
    if (!area)
        return;
    area->horizontalScrollBar()->setValue(static_cast<int>(std::lround(origin.x())));
    area->verticalScrollBar()->setValue(static_cast<int>(std::lround(origin.y())));
}

void CLXIKimageView::setScrollers(bool horizontal, bool vertical)
{
    QAbstractScrollArea* area = scrollArea();
    if (!area)
        return;
    area->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// True only while the policy is always-on, which is how setScrollers shows a scroller.
bool CLXIKimageView::hasHorizontalScroller() const
{
    QAbstractScrollArea* area = scrollArea();
    return area && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}

bool CLXIKimageView::hasVerticalScroller() const
{
    QAbstractScrollArea* area = scrollArea();
    return area && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}

// Angles are in radians. A 200 × 100 picture at π/2 gives cos of about 6e-17, and clean snaps
// 100.00000000000001 back to 100, so the size is 100 × 200.
QSizeF CLXIKimageView::imageSize() const
{
    if (m_image.isNull())
        return {};
    // The outline of the turned picture.
    const double c = std::abs(std::cos(m_rotationAngle));
    const double s = std::abs(std::sin(m_rotationAngle));
    const double w = m_image.width();
    const double h = m_image.height();
    auto clean = [](double v) { return std::abs(v - std::round(v)) < 1e-6 ? std::round(v) : v; };
    return {clean(w * c + h * s), clean(w * s + h * c)};
}

void CLXIKimageView::fitSize()
{
    const QSizeF picture = imageSize() * m_zoomFactor;
    // Whole pixels; the zoom steps are not exact, so a hair over does not add one.
    QSize size(static_cast<int>(std::ceil(picture.width() - 1e-3)),
               static_cast<int>(std::ceil(picture.height() - 1e-3)));
    // Never smaller than the viewport, so a small picture is centred by paintEvent's translation
    // to the widget centre.
    if (const QWidget* clip = clipView())
        size = size.expandedTo(clip->size());
    if (size != this->size())
        resize(size);
    update();
}

void CLXIKimageView::zoomBase(double zoomFactor)
{
    m_zoomFactor = zoomFactor;
    fitSize();
}

void CLXIKimageView::setZoomFactor(double z)
{
    // The viewport is given the skin's main background colour on every call, so any area it shows
    // outside the view matches it.
    QAbstractScrollArea* S = scrollArea();
    QWidget* C = clipView();
    if (C) {
        C->setAutoFillBackground(true);
        QPalette palette = C->palette();
        palette.setColor(QPalette::Window, SkinPalette(QStringLiteral("mainView_bgColor")));
        C->setPalette(palette);
    }
    const double W = C ? C->width() : width();
    const double H = C ? C->height() : height();
    const QPointF v = clipOrigin();
    const double vx = v.x();
    const double vy = v.y();
    const double z0 = m_zoomFactor;
    const QSizeF is = imageSize();
    const double iw = is.width();
    const double ih = is.height();

    // Where the window's centre was in the picture, as a share; 1 when the
    // picture fitted in that direction.
    const double w0 = std::abs(iw) * z0;
    const double h0 = std::abs(ih) * z0;
    const bool fittedAcross = !(w0 > W);
    const bool fittedDown = !(h0 > H);
    // Example: W = 400, vx = 200 and w0 = 1000 give rx = 0.4. With a doubled zoom, w = 2000 and x
    // = 0.4 × 2000 − 200 = 600, so the same point of the picture stays at the window's centre.
    const float rx = fittedAcross ? 1.0f : static_cast<float>((W * 0.5 + vx) / w0);
    const float ry = fittedDown ? 1.0f : static_cast<float>((H * 0.5 + vy) / h0);

    // Resizing the view can clamp the scroll bars, so the old origin is written back before the
    // new one is worked out.
    zoomBase(z);
    if (C && C->width() != 0 && C->height() != 0)
        scrollClipView(QPointF(vx, vy));

    const double w = std::abs(iw * z);
    const double h = std::abs(ih * z);

    double x = vx;
    bool xChanged = false;
    bool showH = false;
    if (w > W) {
        showH = true;
        // A picture that newly overflows starts centred: (w − W) / 2.
        if (fittedAcross) {
            x = (w - W) * 0.5;
        } else {
            if (z < z0)
                scrollClipView(QPointF(0, vy));
            x = rx * w - W * 0.5;
            // Kept within [0, w − W], so the window never shows past the picture's edges.
            if (x + W > w)
                x = w - W;
            if (x < 0)
                x = 0;
        }
        xChanged = true;
    } else if (!fittedAcross) {
        x = 0;
        xChanged = true;
    }

    double y = vy;
    bool yChanged = false;
    bool showV = false;
    if (h > H) {
        showV = true;
        if (fittedDown) {
            y = (h - H) * 0.5;
        } else {
            if (z < z0)
                scrollClipView(QPointF(x, 0));
            y = ry * h - H * 0.5;
            if (y + H > h)
                y = h - H;
            if (y < 0)
                y = 0;
        }
        yChanged = true;
    } else if (!fittedDown) {
        y = 0;
        yChanged = true;
    }
    // A scroller shows in a direction exactly when the zoomed picture is larger than the window
    // there.
    setScrollers(showH, showV);
    if (!S || (!xChanged && !yChanged))
        return;
    // An axis that did not change keeps whatever origin the resize and earlier scrolls left it
    // with, read fresh here.
    const QPointF now = clipOrigin();
    if (xChanged && yChanged)
        scrollClipView(QPointF(x, y));
    else if (xChanged)
        scrollClipView(QPointF(x, now.y()));
    else
        scrollClipView(QPointF(now.x(), y));
}

void CLXIKimageView::zoomImageToActualSize()
{
    // The factor is already 1 when setZoomFactor runs, so that call sees equal old and new
    // factors. It positions the view and sets the scrollers for that size.
    zoomBase(1.0);
    setZoomFactor(m_zoomFactor);
}

void CLXIKimageView::setRotationAngle(double angle)
{
    m_rotationAngle = angle;
    update();
    // Re-running the zoom recomputes the outline size and scrollers for the new angle. The factor
    // passes through float, so it is rounded to float precision.
    setZoomFactor(static_cast<float>(m_zoomFactor));
}

void CLXIKimageView::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void CLXIKimageView::setImage(const QImage& image)
{
    m_image = image;
    fitSize();
}

QImage CLXIKimageView::presentedImage() const
{
    const int frame = m_overlay->presentationFrameIndex();
    // A non-negative index from the overlay's clock selects a GIF frame; otherwise the still
    // picture is shown.
    return frame >= 0 ? m_overlay->frames().at(frame) : m_image;
}

bool CLXIKimageView::isGIF(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("gif");
}

int CLXIKimageView::decodingLimitMegabytes()
{
    return ImageDecodingLimit::megabytes();
}

void CLXIKimageView::setDecodingLimitMegabytes(int megabytes)
{
    ImageDecodingLimit::setMegabytes(megabytes);
}

QSize CLXIKimageView::getRealImageSize(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    QImageReader reader(url.toLocalFile());
    // Starts at (0, 0), so an unreadable file gives 0 × 0, while a file that is not local gives an
    // invalid size.
    QSize largest(0, 0);
    auto take = [&largest](const QSize& s) {
        if (s.isValid())
            largest = QSize(std::max(largest.width(), s.width()), std::max(largest.height(), s.height()));
    };
    take(reader.size());
    // A GIF is one picture with frames; other formats may hold several pictures.
    if (reader.format() != "gif") {
        // Other formats are checked up to 256 pictures, and width and height are each the largest
        // seen, possibly from different pictures.
        const int count = std::min(reader.imageCount(), 256);
        for (int i = 1; i < count && reader.jumpToImage(i); ++i)
            take(reader.size());
    }
    return largest;
}

// Called on a background thread. It returns ok with an image, or an error text from the size check
// or the reader.
CLXIKimageView::Decoded CLXIKimageView::decode(const QString& path, bool gif, qint64 limitBytes)
{
    Decoded result;
    result.gif = gif;
    QImageReader reader(path);
    // The reader's own limit is in whole megabytes, so the byte limit is divided down and capped
    // at INT_MAX.
    reader.setAllocationLimit(static_cast<int>(std::min<qint64>(limitBytes / (1024 * 1024), INT_MAX)));
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Refused before anything is allocated when the header names a picture too big.
    if (ImageDecodingLimit::exceeds(size, limitBytes)) {
        result.error = QStringLiteral("The picture is too large to show (%1 x %2).")
                           .arg(size.width())
                           .arg(size.height());
        return result;
    }
    if (!gif) {
        result.image = reader.read();
        if (result.image.isNull()) {
            result.error = reader.errorString();
            return result;
        }
        result.ok = true;
        return result;
    }
    const QList<int> delays = gifDelays(path, kMaxFrames);
    qint64 used = 0;
    while (result.frames.size() < kMaxFrames) {
        QImage frame = reader.read();
        if (frame.isNull())
            break;
        used += frame.sizeInBytes();
        // The frame that crosses the byte limit is dropped; the frames before it are kept.
        if (used > limitBytes)
            break;
        const int index = static_cast<int>(result.frames.size());
        // Delays parsed from the file, in hundredths of a second, are used first. The reader's
        // delay in milliseconds serves past their end. A result under 1 µs, such as 0, becomes
        // 0.05 s, while 7 hundredths stays 0.07 s.
        double duration = index < delays.size() ? delays[index] / 100.0 : reader.nextImageDelay() / 1000.0;
        if (duration < 0.000001)
            duration = kDefaultFrameDuration;
        result.frames.append(std::move(frame));
        result.durations.append(duration);
        if (!reader.canRead())
            break;
    }
    // No frame at all is a failure; otherwise frame one also serves as the still image for sizing.
    if (result.frames.isEmpty()) {
        result.error = reader.errorString();
        return result;
    }
    result.image = result.frames.first();
    result.ok = true;
    return result;
}

void CLXIKimageView::setImageWithURL(const QUrl& url)
{
    // A previous GIF stops.
    m_overlay->removeAllAnimations();
    m_overlay->setFrames({}, {});
    // Each call takes a new generation. A decode finishing after a newer call, or after the view
    // is gone (the QPointer check), is discarded.
    const quint64 generation = ++m_generation;
    if (!url.isLocalFile()) {
        m_loading = false;
        m_image = QImage();
        fitSize();
        emit imageLoadFailed(QStringLiteral("Only files on this computer can be shown."));
        return;
    }
    m_loading = true;
    const QString path = url.toLocalFile();
    const bool gif = isGIF(path);
    // Megabytes to bytes in 64 bits, so large limits do not overflow int.
    const qint64 limit = qint64(decodingLimitMegabytes()) * 1024 * 1024;
    QPointer<CLXIKimageView> self(this);
    Dispatch::dispatchGlobal([self, generation, path, gif, limit] {
        auto decoded = std::make_shared<Decoded>(decode(path, gif, limit));
        Dispatch::dispatchMain([self, generation, decoded] {
            if (self && self->m_generation == generation)
                self->applyDecoded(*decoded);
        });
    });
}

void CLXIKimageView::applyDecoded(const Decoded& decoded)
{
    // Loading ends whether or not decoding worked; a failure clears the picture before the signal.
    m_loading = false;
    if (!decoded.ok) {
        m_image = QImage();
        fitSize();
        emit imageLoadFailed(decoded.error);
        return;
    }
    if (decoded.gif) {
        m_overlay->setFrames(decoded.frames, decoded.durations);
        m_overlay->setContents(decoded.frames.first());
        // Content time runs linearly from 0 to the total of all frame durations and repeats
        // forever. The overlay turns that time into the current frame index, and the constructor's
        // connection repaints when it changes.
        CLXBasicAnimation play;
        play.keyPath = CLXImageLayer::contentsTimeKey;
        play.fromValue = 0.0;
        play.toValue = m_overlay->totalDuration();
        play.duration = m_overlay->totalDuration();
        play.repeatCount = std::numeric_limits<float>::infinity();
        play.timingFunction = CLXTimingFunction::Linear;
        play.removedOnCompletion = false;
        play.fillMode = CLXFillMode::Forwards;
        play.createdAt = CLXAnimation::mediaTime();
        m_overlay->addAnimation(play, QStringLiteral("contents"));
    }
    // The view's size comes from this first frame, so frames of other sizes are drawn centred
    // within it.
    m_image = decoded.image;
    fitSize();
    emit imageLoaded();
}

bool CLXIKimageView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedViewport && event->type() == QEvent::Resize)
        fitSize();
    // The viewport still gets its own resize handling; the filter only observes.
    return QWidget::eventFilter(watched, event);
}

void CLXIKimageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_backgroundColor.isValid())
        painter.fillRect(rect(), m_backgroundColor);
    const QImage shown = presentedImage();
    if (shown.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The picture is drawn about the widget centre, turned, then zoomed, so its outline matches
    // imageSize × zoom used by fitSize.
    painter.translate(QRectF(rect()).center());
    // Counter-clockwise on screen.
    painter.rotate(-m_rotationAngle * 180.0 / std::numbers::pi);
    painter.scale(m_zoomFactor, m_zoomFactor);
    painter.drawImage(QRectF(-shown.width() / 2.0, -shown.height() / 2.0, shown.width(), shown.height()), shown);
}

void CLXIKimageView::wheelEvent(QWheelEvent* event)
{
    // The wheel zooms (through the delegate); it never scrolls the picture.
    event->accept();
    if (m_previewDelegate)
        m_previewDelegate->scaleImageViewWithZoomFactor(m_zoomFactor, event->angleDelta().y() > 0);
}

void CLXIKimageView::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
}

void CLXIKimageView::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void CLXIKimageView::dropEvent(QDropEvent* event)
{
    // Any drop is accepted; a file address names the window, the picture stays.
    if (event->mimeData() && event->mimeData()->hasUrls() && !event->mimeData()->urls().isEmpty())
        window()->setWindowTitle(event->mimeData()->urls().first().path());
    event->acceptProposedAction();
}
