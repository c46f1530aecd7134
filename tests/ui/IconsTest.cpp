/*
 * Checks the drawn pictures and the drag cursor pixel by pixel. The first test puts each picture
 * through a size check and a palette check; the second looks at the cursor's own pixmap and hot
 * spot. The tests share no state, as each asks for its pictures afresh.
 */
#include "ui/Icons.h"

#include <QImage>

#include <gtest/gtest.h>

#include <set>

namespace tw {
namespace {

// Every pixel is transparent or one of the sixteen colours of the classic palette.
bool keepsToSixteenColours(const QPixmap& pixmap) {
    static const std::set<QRgb> palette = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Half-transparent pixels fail: alpha 128 is neither 0 nor 255. The colour under a
            // fully transparent pixel is not looked at.
            if (qAlpha(p) != 0 && (qAlpha(p) != 255 || palette.count(p | 0xFF000000) == 0)) {
                return false;
            }
        }
    }
    return true;
}

TEST(IconsTest, PicturesHaveTheirSizesAndSixteenColours) {
    struct Case {
        const char* what;
        QPixmap pixmap;
        QSize size;
    };
    const Case cases[] = {
        {"window icon", trapwiseIcon().pixmap(32, 32), {32, 32}},
        {"window icon, small", trapwiseIcon().pixmap(16, 16), {16, 16}},
        {"hand", handDragPixmap(32), {32, 32}},
        {"hand, small", handDragPixmap(16), {16, 16}},
        {"about picture", aboutPicture(), {60, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null pixmap has size 0x0 and no pixels to reject, so the palette check alone would
        // pass it.
        EXPECT_EQ(c.pixmap.size(), c.size);
        EXPECT_TRUE(keepsToSixteenColours(c.pixmap));
        EXPECT_FALSE(c.pixmap.toImage().isNull());
    }
}

TEST(IconsTest, TheDragCursorIsTheHandWithItsHotSpotOnThePicture) {
    const QCursor cursor = handDragCursor();
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
    const QPoint hot = cursor.hotSpot();
    const QImage image = cursor.pixmap().toImage();
    // Stops here if the hot spot lies outside, since pixel() needs a point within the image.
    ASSERT_TRUE(image.rect().contains(hot));
    EXPECT_NE(qAlpha(image.pixel(hot)), 0);
}

} // namespace
} // namespace tw
