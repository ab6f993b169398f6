#pragma once
// Pictures shown on labels, drawn at the size and device pixel ratio the label shows
// them at and drawn again when either changes, so bundle icons stay sharp on labels as
// they do in painted views.

#include <QImage>
#include <QPixmap>
#include <QSize>

class QLabel;

namespace LabelImage {

// The image drawn for a box of logical points at a device pixel ratio: fitted into the
// box with its aspect kept; bundle vectors drawn again at the pixels they cover.
QPixmap pixmapFor(const QImage& image, const QSizeF& box, qreal ratio);

// Shows the image on the label: at `box` points (fitted, aspect kept) when given, else
// over the label's contents when it scales its contents, else at the image's own size.
// A null image clears the label's picture.
void set(QLabel* label, const QImage& image, const QSize& box = {});

} // namespace LabelImage
