#include "ui/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace tw {

namespace {

// The sixteen-colour palette the pictures keep to.
const QColor kBlack(0x00, 0x00, 0x00);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kTeal(0x00, 0x80, 0x80);
const QColor kYellow(0xFF, 0xFF, 0x00);

QPixmap transparentPixmap(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// One index card with its tab, drawn in a 32-unit square; the painter scales to the real size.
void drawCard(QPainter& p, int x, int y, int tabX, bool front) {
    p.setPen(kBlack);
    p.setBrush(kRed);
    p.drawRect(x + tabX, y, 6, 3);
    p.setBrush(front ? kWhite : kSilver);
    p.drawRect(x, y + 3, 19, 13);
    if (front) {
        p.setPen(kBlue);
        for (int line = y + 8; line < y + 16; line += 3) {
            p.drawLine(x + 2, line, x + 17, line);
        }
        p.setPen(kRed);
        p.drawLine(x + 2, y + 6, x + 17, y + 6);
    }
}

// Smaller sizes are sampled from the 32-pixel drawing, which keeps every pixel in the palette.
QPixmap sampled(const QPixmap& pixmap, int size) {
    return size == pixmap.width() ? pixmap : pixmap.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QPixmap drawCards() {
    QPixmap pixmap = transparentPixmap(32, 32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    drawCard(p, 11, 2, 12, false);
    drawCard(p, 6, 8, 7, false);
    drawCard(p, 1, 14, 2, true);
    // A number on the front card: the stack holds numbered handlers.
    p.setPen(kNavy);
    p.setBrush(kNavy);
    p.drawRect(3, 25, 1, 2);
    p.drawRect(6, 25, 1, 2);
    p.drawRect(9, 25, 1, 2);
    return pixmap;
}

// A pointing hand on a 32-unit grid, finger tip at (9, 1).
QPainterPath handOutline() {
    QPainterPath path;
    path.moveTo(7, 3);
    path.lineTo(9, 1);
    path.lineTo(11, 3);
    path.lineTo(11, 12);
    path.lineTo(13, 11);
    path.lineTo(15, 12);
    path.lineTo(17, 12);
    path.lineTo(19, 13);
    path.lineTo(21, 13);
    path.lineTo(23, 15);
    path.lineTo(23, 23);
    path.lineTo(20, 28);
    path.lineTo(20, 31);
    path.lineTo(9, 31);
    path.lineTo(9, 28);
    path.lineTo(3, 21);
    path.lineTo(3, 17);
    path.lineTo(5, 16);
    path.lineTo(7, 18);
    path.closeSubpath();
    return path;
}

} // namespace

QIcon trapwiseIcon() {
    QIcon icon;
    const QPixmap cards = drawCards();
    icon.addPixmap(cards);
    icon.addPixmap(sampled(cards, 16));
    return icon;
}

QPixmap handDragPixmap(int size) {
    QPixmap pixmap = transparentPixmap(32, 32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(kBlack);
    p.setBrush(kWhite);
    p.drawPath(handOutline());
    // Knuckles and the cuff.
    p.drawLine(QPointF(13, 11), QPointF(13, 16));
    p.drawLine(QPointF(17, 12), QPointF(17, 16));
    p.drawLine(QPointF(21, 13), QPointF(21, 17));
    p.setBrush(kTeal);
    p.drawRect(QRectF(9, 28, 11, 3));
    p.end();
    return sampled(pixmap, size);
}

QCursor handDragCursor() {
    return QCursor(handDragPixmap(32), 9, 1);
}

QPixmap aboutPicture() {
    QPixmap pixmap(60, 35);
    pixmap.fill(kNavy);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawPixmap(2, 2, drawCards());
    // The count going down from the top: bars of falling height.
    p.setPen(kBlack);
    const QColor bars[] = {kYellow, kRed, kMaroon, kSilver};
    for (int i = 0; i < 4; ++i) {
        const int height = 26 - i * 6;
        p.setBrush(bars[i]);
        p.drawRect(36 + i * 6, 31 - height, 4, height);
    }
    p.setPen(kGrey);
    p.drawLine(34, 32, 58, 32);
    return pixmap;
}

} // namespace tw
