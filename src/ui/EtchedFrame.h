#pragma once

#include <QGroupBox>

namespace tw {

/// A frame as the layout was drawn for: an etched line (a shadow and a highlight beside it) whose
/// top runs through the middle of the caption, so that buttons placed 210 twips down sit below it.
/// The whole line lies inside the frame's own rectangle, the shadow one pixel in from the right
/// and bottom edges, so every side shows, also where the frame ends at the window's edge. Each line
/// covers whole device pixels, also where Qt scales by a fractional ratio.
class EtchedFrame : public QGroupBox {
public:
    EtchedFrame(const QString& caption, QWidget* parent);

    /// Pixels between the frame's left edge and its caption.
    static constexpr int kTitleIndent = 7;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tw
