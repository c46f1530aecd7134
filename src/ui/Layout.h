#pragma once

#include <QFont>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <span>

namespace tw {

/// What a control of frmMain is made of.
enum class ControlKind {
    Label,
    TextBox,
    MultiLineTextBox,
    ComboBox,
    Frame,
    OptionButton,
    Gauge,
    RecordGrid,
    Grid,
};

/// One control of frmMain: its place in twips (relative to its frame, or to the client area), its
/// caption or initial text, its initial state and its place in the tab order.
struct ControlEntry {
    const char* name;
    ControlKind kind;
    const char* frame; // nullptr: directly on the form
    const char* caption;
    QRect twips;
    Qt::Alignment alignment;
    bool visible;
    bool enabled;
    bool selected; // option buttons: initially selected
    int tab;
};

/// The controls of frmMain, frames before the option buttons they hold.
std::span<const ControlEntry> frmMainControls();

/// Client area of frmMain below its menu bar, in twips.
inline constexpr QSize kFrmMainClientTwips{9255, 5715};
/// Client area of frmAbout, in twips.
inline constexpr QSize kFrmAboutClientTwips{4305, 4155};

/// The forms' font: a narrow 8-point sans, as the layout was drawn for; the default sans when
/// Liberation Sans is not installed.
QFont formFont(qreal pointSize = 8.0);

/// Pixels between a frame's left edge and its caption.
inline constexpr int kFrameTitleIndent = 7;

/// The font, condensed and then made smaller as far as needed for text to fit in width pixels;
/// the font itself when the text fits. Never below a readable size.
QFont fittedFont(const QFont& font, const QString& text, int width);

/// Fits a control's caption into the control: for labels, option buttons and frames, the
/// control's font is narrowed as far as the caption needs. Labels two lines high wrap instead.
void fitCaption(QWidget& control);

/// Places a window centred on its screen by its outer size (frame and caption included). The
/// frame's size is known only once a window manager has framed the window, so until the window is
/// first activated the centring is repeated when the outer size changes.
class CentredPlacement : public QObject {
    Q_OBJECT
public:
    explicit CentredPlacement(QWidget& window);
    /// Centres the window now.
    void centre();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    QSize m_outerSize;
    bool m_correcting = false;
};

} // namespace tw
