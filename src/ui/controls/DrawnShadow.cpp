/*
 * Draws blurred drop shadows. draw maps the shape to device coordinates and sizes an image with
 * room for the blur's tails. It then reuses a cached image for the same shape, colour, blur and
 * pixel ratio, or makes one with makeShadow. makeShadow rasterises the shape to an alpha mask,
 * blurs it through gaussianBlur and boxPass, and tints the result. The cache is one process-wide
 * list of up to 16 shadows, guarded by a mutex.
 */
#include "ui/controls/DrawnShadow.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// One box-blur pass of the given radius along rows (horizontal) or columns.
void boxPass(std::vector<float>& src, std::vector<float>& dst, int w, int h, int radius, bool horizontal)
{
    // Vertical passes walk columns. Both directions address the same row-major buffer of w by h.
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> float& {
            return horizontal ? src[static_cast<size_t>(line) * w + i] : src[static_cast<size_t>(i) * w + line];
        };
        auto out = [&](int i) -> float& {
            return horizontal ? dst[static_cast<size_t>(line) * w + i] : dst[static_cast<size_t>(i) * w + line];
        };
        float sum = 0;
        // This is the window sum for the first output. Samples beyond the ends count as zero, so
        // edges fade.
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? at(i) : 0.0f;
        for (int i = 0; i < length; ++i) {
            out(i) = sum * scale;
            const int add = i + radius + 1;
            const int drop = i - radius;
            // Slides the window one step: it adds the sample entering on the right and drops the
            // one leaving on the left. Each pass is therefore linear in length, whatever the
            // radius.
            sum += (add < length ? at(add) : 0.0f) - (drop >= 0 ? at(drop) : 0.0f);
        }
    }
    // The result ends up in src, so callers keep passing the same two buffers.
    src.swap(dst);
}

// Three box blurs approximate a Gaussian of standard deviation sigma.
void gaussianBlur(std::vector<float>& alpha, int w, int h, qreal sigma)
{
    // A sigma this small would leave the mask nearly unchanged, so it is left as it is.
    if (sigma <= 0.1)
        return;
    // The box width comes from sqrt(12 sigma^2 / n + 1) with n = 3 passes. For sigma 2 that is
    // sqrt(17) = 4.12, giving radius round(1.56) = 2.
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    const int radius = std::max(1, static_cast<int>(std::lround((ideal - 1.0) / 2.0)));
    // All six passes reuse this scratch buffer.
    std::vector<float> scratch(alpha.size());
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(alpha, scratch, w, h, radius, true);
        boxPass(alpha, scratch, w, h, radius, false);
    }
}

// The last shadows made: a panel repaints (often only a part of itself, a row of
// a list over it) far more often than its shape, colour or blur change.
struct CachedShadow {
    QPainterPath shape; // relative to the shadow's own top left corner
    QRgb colour;
    qreal sigma;
    qreal ratio;
    QImage image;
};

class ShadowCache {
public:
    // Scans at most 16 entries in turn. A hit does not move its entry forward, so eviction follows
    // insertion order.
    QImage find(const QPainterPath& shape, QRgb colour, qreal sigma, qreal ratio)
    {
        std::lock_guard lock(m_mutex);
        for (const CachedShadow& c : m_entries) {
            if (c.colour == colour && c.sigma == sigma && c.ratio == ratio && c.shape == shape)
                return c.image;
        }
        return {};
    }
    void keep(CachedShadow entry)
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_front(std::move(entry));
        // Keeps at most kEntries and drops the oldest.
        if (m_entries.size() > kEntries)
            m_entries.pop_back();
    }

private:
    static constexpr size_t kEntries = 16;
    std::mutex m_mutex;
    std::deque<CachedShadow> m_entries;
};

ShadowCache& shadowCache()
{
    static ShadowCache cache;
    return cache;
}

QImage makeShadow(const QPainterPath& shape, const QColor& colour, qreal sigma, qreal ratio, int w, int h)
{
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The path is in logical pixels, so scaling by the ratio makes it fill the device-pixel
        // image.
        p.scale(ratio, ratio);
        p.fillPath(shape, Qt::black);
    }
    // The mask is read only after its painter ended with the block above. Coverage becomes 0 to 1.
    std::vector<float> alpha(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x)
            alpha[static_cast<size_t>(y) * w + x] = line[x] / 255.0f;
    }
    // Sigma is given in logical units and is scaled here to device pixels.
    gaussianBlur(alpha, w, h, sigma * ratio);

    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    const float a = static_cast<float>(colour.alphaF());
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Blurred coverage is multiplied by the colour's own alpha: a colour at alpha 0.5 over
            // full coverage gives 128.
            const float cover = std::clamp(alpha[static_cast<size_t>(y) * w + x], 0.0f, 1.0f) * a;
            line[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), qRound(cover * 255)));
        }
    }
    // Marks the image so that drawImage lays it out at its logical size.
    shadow.setDevicePixelRatio(ratio);
    return shadow;
}

} // namespace

namespace DrawnShadow {

void draw(QPainter& painter, const QPainterPath& shape, const QColor& colour, const QPointF& offset, qreal blurRadius)
{
    if (!colour.isValid() || colour.alpha() == 0 || shape.isEmpty())
        return;
    const QTransform toDevice = painter.transform();
    const QPainterPath mapped = toDevice.map(shape);
    // Mapping both ends and subtracting keeps the transform's scale and rotation for the offset
    // but drops its translation.
    const QPointF shift = toDevice.map(offset) - toDevice.map(QPointF(0, 0));
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Sigma is half the blur radius. A margin of 3 sigma plus 1 holds nearly all of the blur:
    // radius 10 gives sigma 5 and margin 16.
    const qreal sigma = std::max<qreal>(0, blurRadius) / 2.0;
    const qreal margin = std::ceil(3 * sigma) + 1;
    const QRectF area = mapped.boundingRect().adjusted(-margin, -margin, margin, margin);
    const int w = static_cast<int>(std::ceil(area.width() * ratio));
    const int h = static_cast<int>(std::ceil(area.height() * ratio));
    if (w <= 0 || h <= 0)
        return;

    // The shape at the shadow's own origin: the same panel anywhere reuses its shadow.
    const QPainterPath local = mapped.translated(-area.topLeft());
    QImage shadow = shadowCache().find(local, colour.rgba(), sigma, ratio);
    // The size check rejects a cached image whose size does not match this area.
    if (shadow.isNull() || shadow.width() != w || shadow.height() != h) {
        shadow = makeShadow(local, colour, sigma, ratio, w, h);
        shadowCache().keep({local, colour.rgba(), sigma, ratio, shadow});
    }
    painter.save();
    // The shape and the area are already in device coordinates, so the transform is cleared while
    // drawing; restore brings it back.
    painter.resetTransform();
    painter.drawImage(area.topLeft() + shift, shadow);
    painter.restore();
}

} // namespace DrawnShadow
