/*
 * Holds the table that describes the main form's controls, supplies the fonts, palette and caption
 * set-up that go with it, and keeps a window centred. The table's rectangles are in twips;
 * lowestOptionHeight converts them with twipsToPixels before it compares heights. setUpCaption
 * takes its font from captionFont, which falls back on formFont when the narrow face is not
 * installed. CentredPlacement stands apart from the table: centre() places the window and switches
 * on an event filter that repeats the placement until the window is activated.
 */
#include "ui/Layout.h"

#include "ui/Twips.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>

namespace tw {

namespace {

using K = ControlKind;
// Each label in the table has one of these three, all aligned to the top; the other kinds of
// control have kNone.
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignTop;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment kNone = {};

// name, kind, frame, caption, {left, top, width, height}, alignment, visible, enabled, selected, tab
const ControlEntry kControls[] = {
    {"Gauge1", K::Gauge, nullptr, "", {45, 0, 9105, 270}, kNone, false, true, false, 45},
    {"Label1", K::Label, nullptr, "Function / Sub Name", {0, 420, 1275, 225}, kRight, true, true, false, 2},
    {"txtCustFunctionName", K::TextBox, nullptr, "", {1365, 420, 3690, 285}, kNone, true, true, false, 0},
    {"Label2", K::Label, nullptr, "Project", {0, 775, 645, 225}, kRight, true, true, false, 3},
    {"cmbProject", K::ComboBox, nullptr, "", {735, 735, 2430, 315}, kNone, true, true, false, 1},
    {"Label3", K::Label, nullptr, "Error Number", {3255, 775, 1065, 225}, kLeft, true, true, false, 4},
    {"txtCustErrNum", K::TextBox, nullptr, "", {4305, 735, 750, 285}, kNone, true, true, false, 5},
    {"Label4", K::Label, nullptr, "Error Statement", {0, 1100, 1170, 225}, kRight, true, true, false, 6},
    {"txtCustErrStmt", K::TextBox, nullptr, "", {1260, 1075, 3795, 285}, kNone, true, true, false, 7},
    {"Label5", K::Label, nullptr, "Error Handler", {0, 1400, 1170, 225}, kRight, true, true, false, 8},
    {"txtCustErrHandler", K::TextBox, nullptr, "", {1260, 1400, 3795, 285}, kNone, true, true, false, 9},
    {"Label6", K::Label, nullptr, "Message Box Message", {0, 1725, 1170, 435}, kRight, true, true, false, 10},
    {"txtCustErrMB1", K::MultiLineTextBox, nullptr, "", {1260, 1725, 3795, 540}, kNone, true, true, false, 11},
    {"Label8", K::Label, nullptr, "MSGBOX Title", {0, 2350, 1170, 225}, kRight, true, true, false, 32},
    {"txtCustErrMB3", K::TextBox, nullptr, "", {1260, 2310, 3795, 285}, kNone, true, true, false, 33},
    {"Frame1", K::Frame, nullptr, "Msgbox Button Types", {5145, 420, 1905, 2115}, kNone, true, true, false, 12},
    {"Frame2", K::Frame, nullptr, "Msgbox Icon", {7140, 420, 2115, 1610}, kNone, true, true, false, 19},
    {"Frame3", K::Frame, nullptr, "Default Button", {7140, 2035, 2115, 500}, kNone, true, true, false, 25},
    {"Frame4", K::Frame, nullptr, "Include ERROR$", {0, 2625, 1590, 735}, kNone, true, true, false, 29},
    {"Frame5",
     K::Frame,
     nullptr,
     "Error Handler Exit Statement",
     {1680, 2625, 3795, 750},
     kNone,
     true,
     true,
     false,
     34},
    {"Frame6",
     K::Frame,
     nullptr,
     "Msgbox is a system modal box",
     {5565, 2625, 2430, 750},
     kNone,
     true,
     true,
     false,
     39},
    {"Label7", K::Label, nullptr, "Msgbox value", {8085, 2625, 1170, 225}, kCentre, true, true, false, 43},
    {"txtCustErrMB2", K::TextBox, nullptr, "0", {8295, 2865, 750, 285}, kNone, true, false, false, 42},
    {"DBGrid1", K::RecordGrid, nullptr, "", {0, 3390, 9255, 2315}, kNone, true, true, false, 38},
    {"DBGrid2", K::Grid, nullptr, "", {0, 3390, 9255, 2315}, kNone, false, true, false, 44},

    {"Option1", K::OptionButton, "Frame1", "OK", {105, 210, 1590, 195}, kNone, true, true, true, 13},
    {"Option2", K::OptionButton, "Frame1", "OK, Cancel", {105, 525, 1590, 195}, kNone, true, true, false, 14},
    {"Option3", K::OptionButton, "Frame1", "Abort, Retry, Ignore", {105, 840, 1695, 195}, kNone, true, true, false, 15},
    {"Option4", K::OptionButton, "Frame1", "Yes, No, Cancel", {105, 1155, 1590, 195}, kNone, true, true, false, 16},
    {"Option5", K::OptionButton, "Frame1", "Yes, No", {105, 1470, 1590, 225}, kNone, true, true, false, 17},
    {"Option6", K::OptionButton, "Frame1", "Retry, Cancel", {105, 1785, 1590, 225}, kNone, true, true, false, 18},
    {"Option21", K::OptionButton, "Frame2", "None", {105, 210, 1590, 225}, kNone, true, true, true, 20},
    {"Option7", K::OptionButton, "Frame2", "Critical STOP", {105, 475, 1695, 225}, kNone, true, true, false, 21},
    {"Option8", K::OptionButton, "Frame2", "Question ?", {105, 775, 1695, 195}, kNone, true, true, false, 22},
    {"Option9", K::OptionButton, "Frame2", "Exclamation !", {105, 1070, 1695, 195}, kNone, true, true, false, 23},
    {"Option10", K::OptionButton, "Frame2", "Information i", {105, 1350, 1695, 195}, kNone, true, true, false, 24},
    {"Option11", K::OptionButton, "Frame3", "1st", {105, 210, 540, 225}, kNone, true, true, true, 26},
    {"Option12", K::OptionButton, "Frame3", "2nd", {735, 210, 645, 225}, kNone, true, true, false, 27},
    {"Option13", K::OptionButton, "Frame3", "3rd", {1470, 210, 540, 225}, kNone, true, true, false, 28},
    {"Option14", K::OptionButton, "Frame4", "Yes", {105, 210, 645, 225}, kNone, true, true, true, 30},
    {"Option15", K::OptionButton, "Frame4", "No", {735, 210, 540, 225}, kNone, true, true, false, 31},
    {"Option16", K::OptionButton, "Frame5", "Exit Function", {105, 210, 1275, 195}, kNone, true, true, true, 35},
    {"Option17", K::OptionButton, "Frame5", "Exit Sub", {1365, 210, 1065, 225}, kNone, true, true, false, 36},
    {"Option18", K::OptionButton, "Frame5", "Resume Next", {2310, 210, 1275, 225}, kNone, true, true, false, 37},
    // Below Exit Function: a fourth button does not fit beside the other three.
    {"Option22", K::OptionButton, "Frame5", "Exit &Property", {105, 435, 1275, 225}, kNone, true, true, false, 37},
    {"Option19", K::OptionButton, "Frame6", "Yes", {420, 210, 750, 225}, kNone, true, true, false, 40},
    {"Option20", K::OptionButton, "Frame6", "No", {1365, 210, 855, 225}, kNone, true, true, true, 41},
};

} // namespace

// The span views the static table without copying it, so it stays valid while the program runs and
// its length follows the array.
std::span<const ControlEntry> frmMainControls() {
    return kControls;
}

// Each question to the font database costs a fontconfig substitution, and a window asks once per
// caption; the fonts installed do not change while the program runs.
QFont formFont(qreal pointSize) {
    // Both statics are set by the first call, which therefore has to come after the
    // QGuiApplication exists.
    static const QString kFamily = QStringLiteral("Liberation Sans");
    static const bool installed = QFontDatabase::hasFamily(kFamily);
    QFont font = installed ? QFont(kFamily) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Applies to either font, so the system font gives up its own size too.
    font.setPointSizeF(pointSize);
    return font;
}

QFont captionFont() {
    static const QString kNarrow = QStringLiteral("Liberation Sans Narrow");
    static const bool installed = QFontDatabase::hasFamily(kNarrow);
    if (installed) {
        QFont font(kNarrow);
        font.setPointSizeF(8.0);
        return font;
    }
    // The narrow face is about 82 % as wide as the regular one.
    QFont font = formFont();
    // formFont() is already at 8 points by default, like the narrow face above, so only the width
    // is left to adjust. The value is a percentage: text 100 pixels wide comes to about 82.
    font.setStretch(82);
    return font;
}

QPalette formPalette(const QPalette& base) {
    QPalette palette = base;
    // Both colours are read from the Active group, so a disabled box is derived from what an
    // enabled one shows.
    const QColor background = base.color(QPalette::Active, QPalette::Base);
    const QColor text = base.color(QPalette::Active, QPalette::Text);
    // Part way from the text's colour to the background: greyed, and still 4.5 : 1 or better on a
    // light background.
    const auto mix = [](int from, int to) { return from + (to - from) * 45 / 100; };
    // Black text on white gives 0 + 255 * 45 / 100 = 114 in each channel; white text on black
    // gives 255 - 114 = 141. The product is formed before the division, since 45 / 100 alone would
    // be 0 in integers.
    const QColor greyed(mix(text.red(), background.red()), mix(text.green(), background.green()),
                        mix(text.blue(), background.blue()));
    palette.setColor(QPalette::Disabled, QPalette::Base, background);
    palette.setColor(QPalette::Disabled, QPalette::Text, greyed);
    return palette;
}

int lowestOptionHeight(int dpiY) {
    int lowest = 0;
    for (const ControlEntry& entry : kControls) {
        if (entry.kind != ControlKind::OptionButton) {
            continue;
        }
        // Only the height is used, so the vertical dpi can stand in for the horizontal one. The
        // lowest entries have 195 twips, which is 13 pixels at 96 dpi with 1440 twips to the inch.
        const int height = twipsToPixels(entry.twips, dpiY, dpiY).height();
        // Zero means that no button has been seen yet, so the first height is taken as it is.
        lowest = lowest == 0 ? height : std::min(lowest, height);
    }
    return lowest;
}

void setUpCaption(QWidget& control) {
    // Controls other than labels, option buttons and frames keep their font.
    if (qobject_cast<QLabel*>(&control) == nullptr && qobject_cast<QRadioButton*>(&control) == nullptr &&
        qobject_cast<QGroupBox*>(&control) == nullptr) {
        return;
    }
    // Has to come before the metrics are read below, because the wrap depends on the line height
    // of this font.
    control.setFont(captionFont());
    if (auto* label = qobject_cast<QLabel*>(&control)) {
        // A label high enough for two lines wraps.
        label->setWordWrap(label->height() >= 2 * label->fontMetrics().height());
    }
}

// The window is the QObject parent and deletes this object with itself. The filter does nothing
// until centre() has run.
CentredPlacement::CentredPlacement(QWidget& window) : QObject(&window), m_window(window) {
    m_window.installEventFilter(this);
}

void CentredPlacement::centre() {
    const QScreen* screen = m_window.screen();
    if (screen == nullptr) {
        return;
    }
    // The whole screen, as the language's Screen object measures it, not the work area.
    const QRect area = screen->geometry();
    // Recorded before move(), because a repeated call may get its Move event at once, and
    // eventFilter would then compare with the old size and centre again.
    m_outerSize = m_window.frameGeometry().size();
    // A window larger than the screen keeps its caption on the screen, where it can be moved.
    const int left = area.left() + std::max(0, (area.width() - m_outerSize.width()) / 2);
    // On a screen 1080 pixels high, a window of 600 gets an offset of 240, and one of 1200 gets
    // max(0, -60) = 0, the upper edge. Adding area.top() keeps the window on its own screen when
    // that screen does not start at the origin.
    const int top = area.top() + std::max(0, (area.height() - m_outerSize.height()) / 2);
    m_window.move(left, top);
    // Reached only when a screen was found; without one the filter stays as it was.
    m_correcting = true;
}

bool CentredPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window && m_correcting) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // The Move event that centre() itself causes finds the size unchanged and ends here,
            // which stops the cycle. A frame added around the window changes the outer size and
            // leads to a new placement.
            if (m_window.frameGeometry().size() != m_outerSize) {
                centre();
            }
            break;
        case QEvent::WindowActivate:
            // From here on the window stays where the user moves it, even when its size changes,
            // unless centre() is called again.
            m_correcting = false;
            break;
        default:
            break;
        }
    }
    // Events are only observed: the base class returns false, so the window still handles them
    // itself.
    return QObject::eventFilter(watched, event);
}

} // namespace tw
