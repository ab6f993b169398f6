// Bundle images are drawn at the size and device pixel ratio they are shown at.

#include "platform/Bundle.h"
#include "platform/BundleImage.h"
#include "support/PixelProbes.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage drawnAt(const QImage& icon, qreal ratio, QSizeF points)
{
    QImage canvas((points * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    Bundle::drawImage(painter, QRectF(QPointF(0, 0), points), icon);
    painter.end();
    return canvas;
}

} // namespace

TEST(BundleImage, FolderIconAtEightyPointsHasSharpEdgesAtRatiosOneAndTwo)
{
    const QImage folder = Bundle::imageNamed(QStringLiteral("def_folder_mac"));
    ASSERT_FALSE(folder.isNull());
    ASSERT_LT(folder.width(), 80);  // the file's nominal size is far below the grid's
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage shown = drawnAt(folder, ratio, QSizeF(80, 80));
        // The folder's body spans x 4..36 of its 40-unit box; probe across its left and
        // right edges halfway down the body.
        const int y = int(0.6 * shown.height());
        const int edge = shown.width() / 10;  // x 4 of 40
        EXPECT_EQ(qAlpha(shown.pixel(edge - 3, y)), 0);
        EXPECT_EQ(qAlpha(shown.pixel(edge + 3, y)), 255);
        EXPECT_LE(softPixels(shown, y, edge - 6, edge + 6), 1);
        EXPECT_LE(softPixels(shown, y, shown.width() - edge - 6, shown.width() - edge + 6), 1);
    }

    // The same probe on the nominal raster scaled up shows what is refused: a soft ramp.
    QImage scaled(160, 160, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(0, 0, 160, 160), folder);
    painter.end();
    EXPECT_GT(softPixels(scaled, 96, 10, 22), 1);
}

TEST(BundleImage, ChangedOrForeignImagesAreDrawnAsTheyAre)
{
    // A copy painted on is no longer the bundle's picture: it is scaled, not re-rendered.
    QImage tinted = Bundle::imageNamed(QStringLiteral("def_folder_mac"));
    {
        QPainter tint(&tinted);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), Qt::red);
    }
    const QImage shown = drawnAt(tinted, 2.0, QSizeF(80, 80));
    const QRgb body = shown.pixel(80, 120);
    EXPECT_GT(qRed(body), 200);
    EXPECT_LT(qBlue(body), 40);

    // An image that is not from the bundle (a thumbnail) fills its target.
    QImage photo(10, 10, QImage::Format_ARGB32);
    photo.fill(Qt::green);
    const QImage drawn = drawnAt(photo, 1.0, QSizeF(40, 40));
    EXPECT_EQ(drawn.pixel(20, 20), QColor(Qt::green).rgba());
    EXPECT_EQ(Bundle::renderedImage(photo, QSize(20, 20)).size(), QSize(20, 20));
    EXPECT_EQ(Bundle::renderedImage(Bundle::imageNamed(QStringLiteral("def_folder_mac")), QSize(64, 64)).size(),
              QSize(64, 64));
}
