#include "ui/EtchedFrame.h"

#include <QPainter>

namespace tw {

namespace {

// The device pixels Qt gives a rectangle of logical pixels: its corners mapped and rounded, as it
// rounds a widget's clip. At a fractional ratio a line stroked on the logical grid can land on a
// device pixel just outside that clip and vanish; one laid on these pixels always shows, crisp.
QRect devicePixels(const QTransform& toDevice, const QRect& logical) {
    const QPoint topLeft = toDevice.map(QPointF(logical.topLeft())).toPoint();
    const QPoint end = toDevice.map(QPointF(logical.topLeft() + QPoint(logical.width(), logical.height()))).toPoint();
    return {topLeft, end - QPoint(1, 1)};
}

// Fills exactly the device pixels of a logical rectangle: filling covers the pixels whose centres
// lie inside, and the edges mapped back fall on device pixel edges.
void fillDevicePixels(QPainter& p, const QRect& logical, const QColor& colour) {
    const QTransform toDevice = p.deviceTransform();
    const QRect pixels = devicePixels(toDevice, logical);
    p.fillRect(toDevice.inverted().mapRect(QRectF(pixels.topLeft(), QSizeF(pixels.size()))), colour);
}

// A one pixel wide outline: the left and top lines on the rectangle's first column and row, the
// right and bottom on its last.
void outline(QPainter& p, const QRect& r, const QColor& colour) {
    fillDevicePixels(p, QRect(r.left(), r.top(), r.width(), 1), colour);
    fillDevicePixels(p, QRect(r.left(), r.bottom(), r.width(), 1), colour);
    fillDevicePixels(p, QRect(r.left(), r.top(), 1, r.height()), colour);
    fillDevicePixels(p, QRect(r.right(), r.top(), 1, r.height()), colour);
}

} // namespace

EtchedFrame::EtchedFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

void EtchedFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics metrics = fontMetrics();
    const int lineTop = metrics.height() / 2;
    // The shadow ends one pixel in from the right and bottom edges, the highlight on them.
    const QRect shadow = rect().adjusted(0, lineTop, -1, -1);
    outline(p, shadow.translated(1, 1), palette().color(QPalette::Light));
    outline(p, shadow, palette().color(QPalette::Dark));

    const QString caption = title();
    if (caption.isEmpty()) {
        return;
    }
    const QRect captionRect(kTitleIndent - 1, 0, metrics.horizontalAdvance(caption) + 2, metrics.height());
    fillDevicePixels(p, captionRect, palette().color(QPalette::Window));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(captionRect, Qt::AlignCenter | Qt::TextSingleLine, caption);
}

} // namespace tw
