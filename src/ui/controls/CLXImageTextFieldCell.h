#pragma once
// The list text cell with a small image at its left: the image sits marginX
// points in and is centred vertically; the text starts marginX points after it.
// Without a size of its own the image takes the first frame's height less 4 and
// keeps that size.

#include "ui/controls/CLXCenterTextFieldCell.h"

#include <QImage>
#include <QSizeF>

class CLXImageTextFieldCell : public CLXCenterTextFieldCell {
public:
    CLXImageTextFieldCell();
    std::unique_ptr<CLXCenterTextFieldCell> clone() const override;

    QImage image() const { return m_image; }
    void setImage(const QImage& image) { m_image = image; }
    QSizeF imageSize() const { return m_imageSize; }
    void setImageSize(const QSizeF& size) { m_imageSize = size; }
    int marginX() const { return m_marginX; }
    void setMarginX(int margin) { m_marginX = margin; }

    // The size the image is drawn at for a cell of the given height.
    QSizeF _imageSize(qreal cellHeight);
    // Where the image goes in the frame (y grows downwards); empty without an image.
    QRectF imageRectForBounds(const QRectF& frame);
    // The frame the text is drawn in: after the image, or the whole frame.
    QRectF textFrameForBounds(const QRectF& frame);
    void drawWithFrame(QPainter& painter, const QRectF& cellFrame, const QWidget* controlView) override;

private:
    QImage m_image;
    QSizeF m_imageSize{0, 0};
    int m_marginX = 3;
};
