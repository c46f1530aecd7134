#pragma once

#include <QFont>
#include <QObject>
#include <QPalette>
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

/// The font of every caption of frmMain (labels, frames, option buttons): one face and size for
/// all, narrow enough that the longest caption fits its control at 96 and at 120 dpi. Liberation
/// Sans Narrow; without it the form font, condensed as far as that face needs.
QFont captionFont();

/// The form's palette with disabled boxes that read like their neighbours: the same background
/// as an enabled box, the text a grey that stays legible on it.
QPalette formPalette(const QPalette& base);

/// The height in pixels of frmMain's lowest option button, at that vertical dpi.
int lowestOptionHeight(int dpiY);

/// Gives a caption control its look: the caption font, and word wrap for a label two lines high.
void setUpCaption(QWidget& control);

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
