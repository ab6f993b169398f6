/*
 * Keeps images on labels sharp. set attaches one LabelImageKeeper per label, as a child found
 * again by its object name. The keeper stores the source image and the requested box. It redraws
 * through pixmapFor when the label is shown or changes screen or pixel ratio, and on resize when
 * the box follows the label's contents. pixmapFor fits the image's logical size into the box and
 * renders it at the box's points times the ratio. A key built from image, box and ratio skips
 * redraws that would give the same pixmap.
 */
#include "ui/controls/LabelImage.h"

#include "platform/BundleImage.h"

#include <QEvent>
#include <QLabel>

namespace {

// Kept on the label: the source picture and its box, drawn again at each change of
// size or screen.
class LabelImageKeeper : public QObject {
public:
    static constexpr const char* kName = "LabelImageKeeper";

    // Parented to the label, so it is destroyed with it.
    explicit LabelImageKeeper(QLabel* label) : QObject(label), m_label(label)
    {
        setObjectName(QLatin1String(kName));
        label->installEventFilter(this);
    }

    void show(const QImage& image, const QSize& box)
    {
        m_image = image;
        m_box = box;
        refresh();
    }

    void refresh()
    {
        if (m_image.isNull()) {
            // The key is cleared so the same image shown again later is redrawn.
            m_shownKey = {};
            m_label->setPixmap(QPixmap());
            return;
        }
        const qreal ratio = m_label->devicePixelRatioF();
        QSizeF box = m_box;
        if (box.isEmpty())
            box = m_label->hasScaledContents() ? QSizeF(m_label->contentsRect().size())
                                               : QSizeF(m_image.size()) / m_image.devicePixelRatio();
        // An empty box, such as on a label not yet laid out, leaves the picture as it is; a later
        // Resize or Show retries.
        if (box.isEmpty())
            return;
        const QString key = QStringLiteral("%1|%2x%3|%4")
                                .arg(m_image.cacheKey())
                                .arg(box.width())
                                .arg(box.height())
                                .arg(ratio);
        if (key == m_shownKey)
            return;
        m_shownKey = key;
        m_label->setPixmap(LabelImage::pixmapFor(m_image, box, ratio));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label) {
            switch (event->type()) {
            case QEvent::Resize:
                if (m_box.isEmpty() && m_label->hasScaledContents())
                    refresh();
                break;
            case QEvent::Show:
            case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
            case QEvent::DevicePixelRatioChange:
#endif
                refresh();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLabel* m_label;
    QImage m_image;
    QSize m_box;
    QString m_shownKey;
};

} // namespace

namespace LabelImage {

QPixmap pixmapFor(const QImage& image, const QSizeF& box, qreal ratio)
{
    // A zero or negative ratio gives a null pixmap.
    if (image.isNull() || box.isEmpty() || ratio <= 0)
        return {};
    const QSizeF natural = QSizeF(image.size()) / image.devicePixelRatio();
    const QSizeF points = natural.scaled(box, Qt::KeepAspectRatio);
    // For example, a natural size of 32 by 32 fitted into a 20 by 10 box gives 10 by 10 points,
    // which is 20 by 20 pixels at ratio 2; qMax keeps at least one pixel.
    const QSize pixels(qMax(1, qRound(points.width() * ratio)), qMax(1, qRound(points.height() * ratio)));
    QPixmap pixmap = QPixmap::fromImage(Bundle::renderedImage(image, pixels));
    // With this ratio set, the label shows the pixmap at its point size.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

void set(QLabel* label, const QImage& image, const QSize& box)
{
    if (!label)
        return;
    // The keeper has no meta-object of its own: it is found by its name.
    auto* keeper = static_cast<LabelImageKeeper*>(
        label->findChild<QObject*>(QLatin1String(LabelImageKeeper::kName), Qt::FindDirectChildrenOnly));
    if (!keeper) {
        // A null image on a label without a keeper only clears the picture and creates no keeper.
        if (image.isNull()) {
            label->setPixmap(QPixmap());
            return;
        }
        keeper = new LabelImageKeeper(label);
    }
    keeper->show(image, box);
}

} // namespace LabelImage
