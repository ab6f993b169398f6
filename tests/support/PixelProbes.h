#pragma once
// Probes of drawn pictures.

#include <QImage>

// Pixels along a row whose coverage is neither clear nor solid: a sharp edge has at
// most one, a raster scaled up has a ramp several pixels wide.
inline int softPixels(const QImage& image, int y, int fromX, int toX)
{
    int soft = 0;
    for (int x = fromX; x < toX; ++x) {
        const int alpha = qAlpha(image.pixel(x, y));
        if (alpha > 25 && alpha < 230)
            ++soft;
    }
    return soft;
}
