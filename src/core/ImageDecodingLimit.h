#pragma once
// How much memory one decoded picture (or all frames of a GIF) may take. The
// preview refuses a picture over it, and a downloaded full image over it is not
// kept: both ask here, before anything is decoded.

#include <QSize>
#include <QString>

namespace ImageDecodingLimit {

int megabytes();
// At least 1.
void setMegabytes(int megabytes);
qint64 bytes();

// Whether a picture of that size, four bytes a pixel, passes the limit.
bool exceeds(const QSize& size, qint64 limitBytes);

// Why the image file may not be loaded, or empty when it may: a file larger than
// the limit, or a header naming more pixels than it allows (read, not decoded). A
// file whose header says nothing is left to the decoder.
QString refusal(const QString& path);

} // namespace ImageDecodingLimit
