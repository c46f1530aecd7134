#include "ui/EtchedFrame.h"

#include <QPainter>

namespace tw {

EtchedFrame::EtchedFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

void EtchedFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics metrics = fontMetrics();
    const int lineTop = metrics.height() / 2;
    // A stroked QRect covers one pixel more than its size: this one ends at width - 2, height - 2.
    const QRect shadow = rect().adjusted(0, lineTop, -2, -2);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(shadow.translated(1, 1));
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(shadow);

    const QString caption = title();
    if (caption.isEmpty()) {
        return;
    }
    const QRect captionRect(kTitleIndent - 1, 0, metrics.horizontalAdvance(caption) + 2, metrics.height());
    p.fillRect(captionRect, palette().color(QPalette::Window));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(captionRect, Qt::AlignCenter | Qt::TextSingleLine, caption);
}

} // namespace tw
