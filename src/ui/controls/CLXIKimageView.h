#pragma once
// The picture view of the photo preview. It sits in a scroll area (placeInScrollView)
// and adds to a plain picture view:
// - zooming that keeps the part of the picture being looked at in the middle of the
//   window, or centres a picture that has just outgrown the window, and shows a
//   scroller only in a direction where the picture is larger than the window;
// - each wheel turn reported to the preview delegate, which picks the next zoom step
//   and its limits and zooms through setZoomFactor;
// - the frames of an animated GIF, played on the image overlay layer;
// - a dropped file address taken as the window title.
//
// Pictures are decoded away from the main thread with QImageReader under a memory
// limit; a picture over the limit is refused (imageLoadFailed) and the view stays
// empty.

#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QUrl>
#include <QWidget>

#include <memory>

class CLXImageLayer;
class QAbstractScrollArea;
class QScrollArea;

class CLXPreviewDelegate {
public:
    virtual ~CLXPreviewDelegate() = default;
    // After each wheel event: the zoom factor, and whether the wheel turned up.
    virtual void scaleImageViewWithZoomFactor(double zoomFactor, bool isMax)
    {
        Q_UNUSED(zoomFactor);
        Q_UNUSED(isMax);
    }
};

class CLXIKimageView : public QWidget {
    Q_OBJECT
public:
    explicit CLXIKimageView(QWidget* parent = nullptr);
    ~CLXIKimageView() override;

    // Puts the view into the scroll area as the preview's window has it: no frame,
    // scrollers drawn over the picture, both off until the first zoom.
    void placeInScrollView(QScrollArea* scrollView);
    // The scroll area holding the view (through its viewport), else the parent.
    QWidget* superScrollView() const;

    double zoomFactor() const { return m_zoomFactor; }
    // Zooms, keeps the viewed point where it was and sets the scrollers.
    void setZoomFactor(double zoomFactor);
    void zoomImageToActualSize();
    // Radians, counter-clockwise; the zoom rule runs again afterwards.
    double rotationAngle() const { return m_rotationAngle; }
    void setRotationAngle(double angle);

    // The picture as shown at zoom 1 (its rotated outline).
    QSizeF imageSize() const;
    QImage image() const { return m_image; }
    // Shows a picture already in memory (the plain view's own setter).
    void setImage(const QImage& image);
    // Opens a file address: decoded in the background; a GIF plays its frames.
    void setImageWithURL(const QUrl& url);
    bool isLoading() const { return m_loading; }

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);

    static bool isGIF(const QString& path);
    // The largest pixel width and height among the file's images; 0 x 0 for none.
    static QSize getRealImageSize(const QUrl& url);

    // The memory one decoded picture (or all frames of a GIF) may take, in MB.
    static int decodingLimitMegabytes();
    static void setDecodingLimitMegabytes(int megabytes);

    CLXPreviewDelegate* previewDelegate() const { return m_previewDelegate; }
    void setPreviewDelegate(CLXPreviewDelegate* delegate) { m_previewDelegate = delegate; }

    // The image overlay layer that plays a GIF's frames (key "contents").
    CLXImageLayer* overlayLayer() const { return m_overlay.get(); }
    // What is shown now: the current GIF frame, else the picture.
    QImage presentedImage() const;

    bool hasHorizontalScroller() const;
    bool hasVerticalScroller() const;

signals:
    void imageLoaded();
    void imageLoadFailed(const QString& reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Decoded;
    static Decoded decode(const QString& path, bool gif, qint64 limitBytes);
    void applyDecoded(const Decoded& decoded);
    // The plain view's zoom: the size follows the picture, at least the viewport.
    void zoomBase(double zoomFactor);
    void fitSize();
    QAbstractScrollArea* scrollArea() const;
    QWidget* clipView() const;
    void scrollClipView(const QPointF& origin);
    QPointF clipOrigin() const;
    void setScrollers(bool horizontal, bool vertical);

    QImage m_image;
    double m_zoomFactor = 1.0;
    double m_rotationAngle = 0;
    QColor m_backgroundColor;
    CLXPreviewDelegate* m_previewDelegate = nullptr;
    std::unique_ptr<CLXImageLayer> m_overlay;
    quint64 m_generation = 0;
    bool m_loading = false;
    QWidget* m_watchedViewport = nullptr;
};
