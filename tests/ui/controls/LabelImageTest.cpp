// Pictures on labels are drawn at the size and pixel ratio they are shown at.

#include "platform/Bundle.h"
#include "ui/controls/LabelImage.h"
#include "support/PixelProbes.h"

#include <QLabel>
#include <gtest/gtest.h>

TEST(LabelImage, BundleIconsAreDrawnAtTheBoxAndRatio)
{
    const QImage folder = Bundle::imageNamed(QStringLiteral("def_folder_mac"));
    ASSERT_FALSE(folder.isNull());
    ASSERT_LT(folder.width(), 80);
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QPixmap pixmap = LabelImage::pixmapFor(folder, QSizeF(80, 80), ratio);
        EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
        ASSERT_EQ(pixmap.size(), QSize(80, 80) * ratio);
        // Across the folder body's left edge (x 4 of its 40-unit box), halfway down.
        const QImage shown = pixmap.toImage();
        const int y = int(0.6 * shown.height());
        const int edge = shown.width() / 10;
        EXPECT_EQ(qAlpha(shown.pixel(edge - 3, y)), 0);
        EXPECT_EQ(qAlpha(shown.pixel(edge + 3, y)), 255);
        EXPECT_LE(softPixels(shown, y, edge - 6, edge + 6), 1);
    }
    // A picture that is not the bundle's keeps its aspect inside the box.
    QImage thumbnail(100, 50, QImage::Format_ARGB32);
    thumbnail.fill(Qt::blue);
    EXPECT_EQ(LabelImage::pixmapFor(thumbnail, QSizeF(40, 40), 2.0).size(), QSize(80, 40));
    EXPECT_TRUE(LabelImage::pixmapFor(QImage(), QSizeF(40, 40), 1.0).isNull());
}

TEST(LabelImage, ALabelFollowsItsSizeAndCanBeCleared)
{
    const QImage icon = Bundle::imageNamed(QStringLiteral("def_folder_mac"));
    const qreal ratio = QLabel().devicePixelRatioF();

    // A label that scales its contents gets a picture of its own size, again after a resize.
    QLabel scaled;
    scaled.setScaledContents(true);
    scaled.resize(48, 48);
    LabelImage::set(&scaled, icon);
    EXPECT_EQ(scaled.pixmap().size(), QSize(48, 48) * ratio);
    scaled.show();
    scaled.resize(96, 96);
    EXPECT_EQ(scaled.pixmap().size(), QSize(96, 96) * ratio);
    EXPECT_EQ(scaled.pixmap().devicePixelRatio(), ratio);

    // A box fits the picture; any other label shows it at its own size.
    QLabel boxed;
    LabelImage::set(&boxed, icon, QSize(20, 20));
    EXPECT_EQ(boxed.pixmap().size(), QSize(20, 20) * ratio);
    LabelImage::set(&boxed, icon);
    EXPECT_EQ(boxed.pixmap().size(), icon.size() * ratio);

    LabelImage::set(&boxed, QImage());
    EXPECT_TRUE(boxed.pixmap().isNull());
    // One keeper per label however often it is set.
    EXPECT_EQ(boxed.findChildren<QObject*>().size(), 1);
}
