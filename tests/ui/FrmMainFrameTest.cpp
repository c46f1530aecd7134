/*
 * Checks the main window's outward form and keyboard behaviour against fixed tables: the place,
 * state and caption of its controls, its menus, its opening and closing, and the path of the
 * focus. The control table is in twips and is compared with both the layout table and the live
 * window, so a control added to one place alone fails. Focus moves and window deletion happen
 * through the event loop, so the tests wait for them with a limit of two seconds. The
 * parameterised tests walk the Tab order and press Enter in the text boxes.
 */
#include "UiTestSupport.h"

#include "ui/Layout.h"
#include "ui/MainWindowOpener.h"
#include "ui/RecordGrid.h"
#include "ui/Twips.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

namespace tw::test {
namespace {

// What one control must look like just after the window opens. The place is relative to the
// parent, which is the client area or one of the frames. tabStop is compared with the enabled
// state and the focus policy together, and checked is compared for radio buttons alone.
struct Expected {
    const char* name;
    const char* kind; // class name
    const char* parent;
    const char* caption;
    int left, top, width, height; // twips
    bool visible;
    bool enabled;
    bool tabStop;
    bool checked;
    Qt::Alignment alignment; // labels only
};

constexpr Qt::Alignment R = Qt::AlignRight;
constexpr Qt::Alignment L = Qt::AlignLeft;
constexpr Qt::Alignment C = Qt::AlignHCenter;
// For controls other than labels, whose alignment is not compared.
constexpr Qt::Alignment N = {};

// Each frame has one checked button, and that button is the frame's tab stop. DBGrid1 and DBGrid2
// share one rectangle and just the first is visible. A control added to the window needs a row
// here and in the layout table, or the name comparison fails.
const Expected kControls[] = {
    {"Gauge1", "QProgressBar", "client", "", 45, 0, 9105, 270, false, true, false, false, N},
    {"Label1", "QLabel", "client", "Function / Sub Name", 0, 420, 1275, 225, true, true, false, false, R},
    {"txtCustFunctionName", "QLineEdit", "client", "", 1365, 420, 3690, 285, true, true, true, false, N},
    {"Label2", "QLabel", "client", "Project", 0, 775, 645, 225, true, true, false, false, R},
    {"cmbProject", "QComboBox", "client", "", 735, 735, 2430, 315, true, true, true, false, N},
    {"Label3", "QLabel", "client", "Error Number", 3255, 775, 1065, 225, true, true, false, false, L},
    {"txtCustErrNum", "QLineEdit", "client", "", 4305, 735, 750, 285, true, true, true, false, N},
    {"Label4", "QLabel", "client", "Error Statement", 0, 1100, 1170, 225, true, true, false, false, R},
    {"txtCustErrStmt", "QLineEdit", "client", "", 1260, 1075, 3795, 285, true, true, true, false, N},
    {"Label5", "QLabel", "client", "Error Handler", 0, 1400, 1170, 225, true, true, false, false, R},
    {"txtCustErrHandler", "QLineEdit", "client", "", 1260, 1400, 3795, 285, true, true, true, false, N},
    {"Label6", "QLabel", "client", "Message Box Message", 0, 1725, 1170, 435, true, true, false, false, R},
    {"txtCustErrMB1", "QPlainTextEdit", "client", "", 1260, 1725, 3795, 540, true, true, true, false, N},
    {"Label8", "QLabel", "client", "MSGBOX Title", 0, 2350, 1170, 225, true, true, false, false, R},
    {"txtCustErrMB3", "QLineEdit", "client", "", 1260, 2310, 3795, 285, true, true, true, false, N},
    {"Frame1", "QGroupBox", "client", "Msgbox Button Types", 5145, 420, 1905, 2115, true, true, false, false, N},
    {"Frame2", "QGroupBox", "client", "Msgbox Icon", 7140, 420, 2115, 1610, true, true, false, false, N},
    {"Frame3", "QGroupBox", "client", "Default Button", 7140, 2035, 2115, 500, true, true, false, false, N},
    {"Frame4", "QGroupBox", "client", "Include ERROR$", 0, 2625, 1590, 735, true, true, false, false, N},
    {"Frame5", "QGroupBox", "client", "Error Handler Exit Statement", 1680, 2625, 3795, 750, true, true, false, false,
     N},
    {"Frame6", "QGroupBox", "client", "Msgbox is a system modal box", 5565, 2625, 2430, 750, true, true, false, false,
     N},
    {"Label7", "QLabel", "client", "Msgbox value", 8085, 2625, 1170, 225, true, true, false, false, C},
    {"txtCustErrMB2", "QLineEdit", "client", "0", 8295, 2865, 750, 285, true, false, false, false, N},
    {"DBGrid1", "tw::RecordGrid", "client", "", 0, 3390, 9255, 2315, true, true, true, false, N},
    {"DBGrid2", "QTableView", "client", "", 0, 3390, 9255, 2315, false, true, true, false, N},
    {"Option1", "QRadioButton", "Frame1", "OK", 105, 210, 1590, 195, true, true, true, true, N},
    {"Option2", "QRadioButton", "Frame1", "OK, Cancel", 105, 525, 1590, 195, true, true, false, false, N},
    {"Option3", "QRadioButton", "Frame1", "Abort, Retry, Ignore", 105, 840, 1695, 195, true, true, false, false, N},
    {"Option4", "QRadioButton", "Frame1", "Yes, No, Cancel", 105, 1155, 1590, 195, true, true, false, false, N},
    {"Option5", "QRadioButton", "Frame1", "Yes, No", 105, 1470, 1590, 225, true, true, false, false, N},
    {"Option6", "QRadioButton", "Frame1", "Retry, Cancel", 105, 1785, 1590, 225, true, true, false, false, N},
    {"Option21", "QRadioButton", "Frame2", "None", 105, 210, 1590, 225, true, true, true, true, N},
    {"Option7", "QRadioButton", "Frame2", "Critical STOP", 105, 475, 1695, 225, true, true, false, false, N},
    {"Option8", "QRadioButton", "Frame2", "Question ?", 105, 775, 1695, 195, true, true, false, false, N},
    {"Option9", "QRadioButton", "Frame2", "Exclamation !", 105, 1070, 1695, 195, true, true, false, false, N},
    {"Option10", "QRadioButton", "Frame2", "Information i", 105, 1350, 1695, 195, true, true, false, false, N},
    {"Option11", "QRadioButton", "Frame3", "1st", 105, 210, 540, 225, true, true, true, true, N},
    {"Option12", "QRadioButton", "Frame3", "2nd", 735, 210, 645, 225, true, true, false, false, N},
    {"Option13", "QRadioButton", "Frame3", "3rd", 1470, 210, 540, 225, true, true, false, false, N},
    {"Option14", "QRadioButton", "Frame4", "Yes", 105, 210, 645, 225, true, true, true, true, N},
    {"Option15", "QRadioButton", "Frame4", "No", 735, 210, 540, 225, true, true, false, false, N},
    {"Option16", "QRadioButton", "Frame5", "Exit Function", 105, 210, 1275, 195, true, true, true, true, N},
    {"Option17", "QRadioButton", "Frame5", "Exit Sub", 1365, 210, 1065, 225, true, true, false, false, N},
    {"Option18", "QRadioButton", "Frame5", "Resume Next", 2310, 210, 1275, 225, true, true, false, false, N},
    {"Option22", "QRadioButton", "Frame5", "Exit &Property", 105, 435, 1275, 225, true, true, false, false, N},
    {"Option19", "QRadioButton", "Frame6", "Yes", 420, 210, 750, 225, true, true, false, false, N},
    {"Option20", "QRadioButton", "Frame6", "No", 1365, 210, 855, 225, true, true, true, true, N},
};

// Finds the text a control shows by trying the known widget types in turn, since Qt has no common
// accessor for it. Other types, such as the grids and the progress bar, give an empty string,
// which their rows in kControls expect.
QString captionOf(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        return label->text();
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
        return line->text();
    }
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(w)) {
        return text->toPlainText();
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(w)) {
        return frame->title();
    }
    if (const auto* option = qobject_cast<const QRadioButton*>(w)) {
        return option->text();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        return combo->currentText();
    }
    return QString();
}

/// The object names of the widgets on the window's client area and on its frames, unnamed ones as "".
std::multiset<QString> controlNamesOf(const FrmMain& w) {
    // A multiset keeps repeated names, so two widgets with the same name, or an unnamed stray,
    // show up in the comparison.
    std::multiset<QString> names;
    // Direct children alone: the inner parts of compound widgets, such as the edit line of a combo
    // box, are not controls of the window and must stay out.
    for (const QWidget* c : w.centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        names.insert(c->objectName());
        if (qobject_cast<const QGroupBox*>(c) != nullptr) {
            for (const QWidget* inner : c->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                names.insert(inner->objectName());
            }
        }
    }
    return names;
}

/// The names in a that b lacks (as often as a holds them more often than b).
std::vector<QString> without(const std::multiset<QString>& a, const std::multiset<QString>& b) {
    std::vector<QString> rest;
    // set_difference needs both ranges sorted, which a multiset guarantees. It works by count: two
    // of a name in a against one in b leaves one.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(rest));
    return rest;
}

/// The named control that holds the focus (the project box, not its inner edit line).
QString focusedControl() {
    // Climbs from the focused widget until its parent is the client area or a group box. With the
    // focus in the edit line of cmbProject, the first parent is cmbProject itself, so it moves up
    // one step and stops there. A widget with no parent ends the climb too.
    QWidget* w = QApplication::focusWidget();
    while (w != nullptr && w->parentWidget() != nullptr && w->parentWidget()->objectName() != "client" &&
           qobject_cast<QGroupBox*>(w->parentWidget()) == nullptr) {
        w = w->parentWidget();
    }
    return w != nullptr ? w->objectName() : QStringLiteral("<none>");
}

bool waitForFocus(const char* name) {
    // Runs the event loop while it waits, so queued focus changes and key events get handled;
    // gives false if the focus has not arrived after 2000 ms.
    return QTest::qWaitFor([&] { return focusedControl() == QLatin1String(name); }, 2000);
}

// The top left corner that centres the window on the whole screen, counting its frame and title
// bar. Halves are cut to whole pixels.
QPoint centredOn(const QScreen* screen, const QWidget& w) {
    const QRect area = screen->geometry();
    const QSize outer = w.frameGeometry().size();
    return {area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2};
}

using FrmMainFrameTest = UiTest;

TEST(TwipsTest, ConvertsByTheLogicalDpi) {
    struct Case {
        int twips, dpi, pixels;
    };
    // There are 1440 twips to an inch, so pixels are twips * dpi / 1440, rounded to the nearest:
    // 775 at 96 is 51.67 and gives 52, while 7 at 96 is 0.47 and gives 0.
    const Case cases[] = {{15, 96, 1}, {9255, 96, 617}, {0, 96, 0}, {1440, 120, 120}, {775, 96, 52}, {7, 96, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(twipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;
    }
    // Edges are converted, so neighbours that touch in twips still touch in pixels.
    const QRect a = twipsToPixels(QRect(0, 0, 775, 10), 96, 96);
    const QRect b = twipsToPixels(QRect(775, 0, 775, 10), 96, 96);
    // The shared edge at 775 twips becomes pixel 52. QRect::right() is the last column inside the
    // rectangle, here 51, so one more must meet b's left edge.
    EXPECT_EQ(a.right() + 1, b.left());
}

TEST_F(FrmMainFrameTest, EveryControlHasItsNameKindCaptionPlaceAndState) {
    FrmMain* w = openMain();
    const int dpiX = w->logicalDpiX();
    const int dpiY = w->logicalDpiY();
    for (const Expected& e : kControls) {
        SCOPED_TRACE(e.name);
        const QWidget* c = w->control<QWidget>(e.name);
        ASSERT_NE(c, nullptr);
        // An exact match of the class name, so a plain QTableView in place of tw::RecordGrid
        // fails, and so does a subclass in place of a listed Qt class.
        EXPECT_STREQ(c->metaObject()->className(), e.kind);
        ASSERT_NE(c->parentWidget(), nullptr);
        EXPECT_EQ(c->parentWidget()->objectName(), QLatin1String(e.parent));
        EXPECT_EQ(captionOf(c), QString::fromUtf8(e.caption));
        EXPECT_EQ(c->geometry(), twipsToPixels(QRect(e.left, e.top, e.width, e.height), dpiX, dpiY));
        EXPECT_EQ(c->isVisible(), e.visible);
        EXPECT_EQ(c->isEnabled(), e.enabled);
        // A disabled control is no tab stop whatever its policy, as with txtCustErrMB2. Visibility
        // is left out, so the hidden DBGrid2 still counts as one.
        EXPECT_EQ(c->isEnabled() && (c->focusPolicy() & Qt::TabFocus) != 0, e.tabStop);
        if (const auto* option = qobject_cast<const QRadioButton*>(c)) {
            EXPECT_EQ(option->isChecked(), e.checked);
            // Auto-exclusive buttons exclude each other among those with the same parent, so each
            // frame holds one independent choice.
            EXPECT_TRUE(option->autoExclusive());
        }
        if (const auto* label = qobject_cast<const QLabel*>(c)) {
            // The vertical part of the alignment is masked out and not checked.
            EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, e.alignment);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    // The layout table holds these controls and no other, and so does the window: every widget on
    // the client area or on a frame is one of them.
    std::multiset<QString> expected;
    for (const Expected& e : kControls) {
        expected.insert(QString::fromUtf8(e.name));
    }
    std::multiset<QString> layout;
    for (const ControlEntry& entry : frmMainControls()) {
        layout.insert(QString::fromUtf8(entry.name));
    }
    const std::multiset<QString> window = controlNamesOf(*w);
    const std::vector<QString> none;
    // Both directions are compared, and against an empty list rather than by equality of the sets,
    // so a failure prints just the names that differ.
    EXPECT_EQ(without(expected, layout), none) << "missing from the layout table";
    EXPECT_EQ(without(layout, expected), none) << "extra in the layout table";
    EXPECT_EQ(without(expected, window), none) << "missing from the window";
    EXPECT_EQ(without(window, expected), none) << "extra in the window";

    const auto* combo = w->control<QComboBox>("cmbProject");
    EXPECT_TRUE(combo->isEditable());
    // Pressing Enter in the edit line must not add the typed text to the list.
    EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(w->control<QProgressBar>("Gauge1")->minimum(), 0);
    EXPECT_EQ(w->control<QProgressBar>("Gauge1")->maximum(), 32767);
    EXPECT_TRUE(w->control<QLabel>("Label6")->wordWrap());
    for (const char* grid : {"DBGrid1", "DBGrid2"}) {
        SCOPED_TRACE(grid);
        const auto* view = w->control<QTableView>(grid);
        // Asked relative to the grid, because DBGrid2 is hidden at this point and isVisible()
        // would be false for its header in any case.
        EXPECT_FALSE(view->verticalHeader()->isVisibleTo(view));
        EXPECT_FALSE(view->horizontalHeader()->isHidden());
        EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        // With this on, Tab would move from cell to cell and never leave the grid, and the Tab
        // walks below would stop there.
        EXPECT_FALSE(view->tabKeyNavigation());
    }
    // The data sources are not widgets.
    for (const char* name : {"Data1", "Data2", "Data3"}) {
        // The lookup for a widget of that name must find nothing.
        EXPECT_EQ(w->control<QWidget>(name), nullptr) << name;
    }
}

TEST_F(FrmMainFrameTest, EveryCaptionFitsInsideItsControl) {
    FrmMain* w = openMain();
    for (const Expected& e : kControls) {
        SCOPED_TRACE(e.name);
        const QWidget* c = w->control<QWidget>(e.name);
        ASSERT_NE(c, nullptr);
        const QFontMetrics metrics = c->fontMetrics();
        // The size is checked for every control; the caption tests below apply to labels, radio
        // buttons and group boxes.
        EXPECT_GE(c->font().pointSizeF(), 6.5);
        if (const auto* label = qobject_cast<const QLabel*>(c)) {
            if (label->wordWrap()) {
                // Measures the height the text takes when wrapped to the label's width. The 1000
                // is just a tall limit to wrap within, not an expected size.
                const QRect needed =
                    metrics.boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, label->text());
                EXPECT_LE(needed.height(), label->height());
            } else {
                EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width());
                // A font line may be one pixel taller than the label.
                EXPECT_LE(metrics.height(), label->height() + 1);
            }
        } else if (const auto* option = qobject_cast<const QRadioButton*>(c)) {
            // The text of a radio button starts after the round indicator and a gap, both set by
            // the style, so they use up part of the width.
            const int indicator = option->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, option) +
                                  option->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, option);
            EXPECT_LE(indicator + metrics.horizontalAdvance(option->text()), option->width());
        } else if (const auto* frame = qobject_cast<const QGroupBox*>(c)) {
            // Leaves 10 pixels beyond the title for the frame around it.
            EXPECT_LE(metrics.horizontalAdvance(frame->title()) + 10, frame->width());
        }
    }
}

TEST_F(FrmMainFrameTest, TheOpenerShowsOneWindowAndLoadsItAfreshAfterItWasClosed) {
    MainWindowOpener opener(AppContext{m_state, m_boxes, m_clipboard});
    // Constructing the opener creates no window; the first show() does.
    EXPECT_EQ(opener.window(), nullptr);
    opener.show();
    // A QPointer turns null by itself when the window is deleted, which is how the test sees that
    // closing destroyed it.
    const QPointer<FrmMain> first = opener.window();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    opener.show();
    // A second show() while the window is open brings back the same object.
    EXPECT_EQ(opener.window(), first.data());
    first->close();
    // Deletion on close is deferred to the event loop, so the pointer is not null straight after
    // close().
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 2000));
    EXPECT_EQ(opener.window(), nullptr);
    opener.show();
    const QPointer<FrmMain> second = opener.window();
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->isVisible());
    // Nothing closes the second window in this test, so it is deleted directly, while the opener
    // still exists.
    delete second.data();
}

TEST_F(FrmMainFrameTest, ClosingTheWindowGivesTheFocusBackToTheWindowItWasOpenedFrom) {
    QWidget environment;
    environment.show();
    environment.activateWindow();
    // The first window has to be active before the opener runs, or there would be no earlier
    // window to give the focus back to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&environment));
    MainWindowOpener opener(AppContext{m_state, m_boxes, m_clipboard});
    opener.show();
    const QPointer<FrmMain> window = opener.window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    window->close();

    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    // Activation passes through the window system, so it can arrive some time after the window has
    // gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &environment; }, 2000));
}

TEST_F(FrmMainFrameTest, TheWindowIsAFixedSizeTopLevelWindowWithoutMinimiseOrMaximise) {
    FrmMain* w = openMain();
    EXPECT_EQ(w->windowTitle(), "Trapwise");
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), nullptr);
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_EQ(w->size(), w->minimumSize());
    // The size in twips is that of the client area; the menu bar comes on top of it and makes the
    // window taller.
    const QSize client = twipsToPixels(QSize(9255, 5715), w->logicalDpiX(), w->logicalDpiY());
    EXPECT_EQ(w->centralWidget()->size(), client);
    // bottom() is the last pixel row of the menu bar, so the client area starts one below it with
    // no gap.
    EXPECT_EQ(w->centralWidget()->y(), w->menuBar()->geometry().bottom() + 1);
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    // Asks for an actual image, since an icon object can exist without being able to draw one.
    EXPECT_FALSE(w->windowIcon().pixmap(32, 32).isNull());
}

TEST_F(FrmMainFrameTest, TheMenusHoldTheirCommandsInOrderWithTheirCaptions) {
    FrmMain* w = openMain();
    struct Entry {
        const char* name;
        const char* caption; // nullptr: a separator
    };
    // Compares a list of actions with the expected entries, position by position. The size is
    // asserted first because the loop indexes both lists; a failed assertion leaves the lambda but
    // not the test.
    const auto check = [&](const QList<QAction*>& actions, std::vector<Entry> expected) {
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const QAction* a = actions[static_cast<qsizetype>(i)];
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(a->objectName(), QLatin1String(expected[i].name));
            // The lookup by name must give the very object in the menu, as other tests trigger
            // commands through it.
            EXPECT_EQ(a, w->action(expected[i].name));
            // An entry without a caption is a separator, and its text and state are not checked.
            EXPECT_EQ(a->isSeparator(), expected[i].caption == nullptr);
            if (expected[i].caption != nullptr) {
                EXPECT_EQ(a->text(), QString::fromUtf8(expected[i].caption));
                EXPECT_TRUE(a->isEnabled());
                EXPECT_TRUE(a->isVisible());
                // The "F-1" in the caption of mnuTrapwiseHelp is part of the text; the action
                // itself has no shortcut.
                EXPECT_TRUE(a->shortcut().isEmpty());
            }
        }
    };
    check(w->menuBar()->actions(),
          {{"mnuFile", "&File"}, {"mnuSaveCopyExit", "&Save, Copy, Exit"}, {"mnuHelp", "&Help"}});
    // A command that sits directly on the menu bar and opens no menu.
    EXPECT_EQ(w->action("mnuSaveCopyExit")->menu(), nullptr);
    ASSERT_NE(w->action("mnuFile")->menu(), nullptr);
    // The menu and the action that opens it share one object name, so a search by name has to
    // state the type as well.
    EXPECT_EQ(w->action("mnuFile")->menu()->objectName(), "mnuFile");
    check(w->action("mnuFile")->menu()->actions(), {{"mnuDelete", "&Delete"},
                                                    {"mnuVBErrors", "&VB Errors"},
                                                    {"mnuline", nullptr},
                                                    {"mnuCompactRepair", "Compact / Repair Database"},
                                                    {"mnuline1", nullptr},
                                                    {"mnuExit", "&Exit"}});
    ASSERT_NE(w->action("mnuVBErrors")->menu(), nullptr);
    check(w->action("mnuVBErrors")->menu()->actions(), {{"mnuViewVBErrors", "View VB Errors"},
                                                        {"mnuGetVBErrors", "Get VB Errors"},
                                                        {"mnuDeleteVBErrors", "Delete VB Errors"}});
    check(w->action("mnuHelp")->menu()->actions(),
          {{"mnuTrapwiseHelp", "&Trapwise Help   F-1"}, {"mnuAbout", "&About"}});
}

TEST_F(FrmMainFrameTest, ExitAndTheCloseBoxUnloadTheWindow) {
    for (const bool byMenu : {true, false}) {
        SCOPED_TRACE(byMenu ? "mnuExit" : "close box");
        // Each pass opens a new window, as the one before has been deleted by then.
        const QPointer<FrmMain> w = openMain();
        if (byMenu) {
            w->action("mnuExit")->trigger();
        } else {
            w->close();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 2000));
    }
}

TEST_F(FrmMainFrameTest, TheWindowOpensCentredByItsOuterSizeEveryTime) {
    int loads = 0;
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        // Built here step by step so that the handler can be connected to loaded before show() is
        // called.
        const QPointer<FrmMain> w = new FrmMain(AppContext{m_state, m_boxes, m_clipboard});
        // The handler captures w by reference. That holds because the window is deleted before the
        // pass ends and w goes out of scope.
        QObject::connect(w, &FrmMain::loaded, [&] {
            ++loads;
            EXPECT_EQ(w->pos(), centredOn(w->screen(), *w)) << "centred before the load steps run";
        });
        w->show();
        EXPECT_EQ(w->pos(), centredOn(w->screen(), *w));
        EXPECT_EQ(w->frameGeometry().size(), w->frameSize());
        // focusWidget() of the window is the child that has or would get the focus, so the window
        // need not be active for this check.
        EXPECT_EQ(w->focusWidget(), w->control<QWidget>("txtCustFunctionName"));
        // The user moves it away; the next opening is centred again.
        w->move(3, 4);
        EXPECT_EQ(w->pos(), QPoint(3, 4));
        w->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 2000));
    }
    // One signal for each of the two openings; a handler that never ran would otherwise hide its
    // own missing checks.
    EXPECT_EQ(loads, 2);
}

// One walk with Tab through the window: the state to set up first, then the stops in the order
// they must come. The last stop is the starting box, which proves that the walk closes into a
// ring.
struct TabWalk {
    const char* title;
    std::vector<const char*> select; // option buttons selected before the walk
    bool catalogueShown;
    std::vector<const char*> order; // after txtCustFunctionName, back to it
};

// GoogleTest finds this by argument lookup and prints the title for the parameter instead of its
// raw bytes.
void PrintTo(const TabWalk& walk, std::ostream* os) {
    *os << walk.title;
}

class TabOrderTest : public UiTest, public ::testing::WithParamInterface<TabWalk> {};

TEST_P(TabOrderTest, TabVisitsEveryStopOnceAndEachOptionGroupAtItsSelectedButton) {
    const TabWalk& walk = GetParam();
    FrmMain* w = openActiveMain();
    for (const char* name : walk.select) {
        // Checking a button in code does not move the focus, so the walk still starts in the first
        // text box.
        w->control<QRadioButton>(name)->setChecked(true);
    }
    if (walk.catalogueShown) {
        // The two grids occupy the same place, so they are swapped. A hidden widget is passed over
        // by Tab, which leaves the visible grid as the stop.
        w->control<QWidget>("DBGrid1")->hide();
        w->control<QWidget>("DBGrid2")->show();
    }
    ASSERT_TRUE(waitForFocus("txtCustFunctionName"));
    for (const char* next : walk.order) {
        // The key goes to the widget that really has the focus, not to the expected one, so a
        // wrong stop is reported and the walk goes on from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(waitForFocus(next)) << "expected " << next << ", focus in " << focusedControl().toStdString();
    }
    // And back again with Shift+Tab.
    for (auto it = walk.order.rbegin() + 1; it != walk.order.rend(); ++it) {
        // Qt delivers Shift+Tab as Key_Backtab. The focus is already in the last entry of order,
        // so the way back starts at the one before it and ends at the first, cmbProject.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(waitForFocus(*it)) << "back to " << *it << ", focus in " << focusedControl().toStdString();
    }
}

// Each option group is one stop, at its selected button, so Option1 in the first walk becomes
// Option3 in the second. The grids have different places in the ring: DBGrid1 comes before the
// stop of Frame6, DBGrid2 after it. The titles become test names, so they must be unique and hold
// just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Walks, TabOrderTest,
    ::testing::Values(TabWalk{"AtOpening",
                              {},
                              false,
                              {"cmbProject", "txtCustErrNum", "txtCustErrStmt", "txtCustErrHandler", "txtCustErrMB1",
                               "Option1", "Option21", "Option11", "Option14", "txtCustErrMB3", "Option16", "DBGrid1",
                               "Option20", "txtCustFunctionName"}},
                      TabWalk{"OtherSelectionsAndTheCatalogue",
                              {"Option3", "Option9", "Option13", "Option15", "Option18", "Option19"},
                              true,
                              {"cmbProject", "txtCustErrNum", "txtCustErrStmt", "txtCustErrHandler", "txtCustErrMB1",
                               "Option3", "Option9", "Option13", "Option15", "txtCustErrMB3", "Option18", "Option19",
                               "DBGrid2", "txtCustFunctionName"}},
                      TabWalk{"ExitPropertySelected",
                              {"Option22"},
                              false,
                              {"cmbProject", "txtCustErrNum", "txtCustErrStmt", "txtCustErrHandler", "txtCustErrMB1",
                               "Option1", "Option21", "Option11", "Option14", "txtCustErrMB3", "Option22", "DBGrid1",
                               "Option20", "txtCustFunctionName"}}),
    [](const ::testing::TestParamInfo<TabWalk>& info) { return std::string(info.param.title); });

TEST_F(FrmMainFrameTest, ArrowKeysMoveTheSelectionAndTheGroupsTabStopWithIt) {
    FrmMain* w = openActiveMain();
    auto* option16 = w->control<QRadioButton>("Option16");
    option16->setFocus();
    ASSERT_TRUE(waitForFocus("Option16"));
    // Within a group the arrow keys move the focus and the selection together.
    QTest::keyClick(option16, Qt::Key_Right);
    ASSERT_TRUE(waitForFocus("Option17"));
    EXPECT_TRUE(w->control<QRadioButton>("Option17")->isChecked());
    // Leaves the group and comes back by Tab, which shows that its stop is now Option17 and no
    // longer Option16.
    w->control<QWidget>("txtCustErrMB3")->setFocus();
    ASSERT_TRUE(waitForFocus("txtCustErrMB3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(waitForFocus("Option17"));
    // One Tab leaves the whole group, however many buttons follow.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(waitForFocus("DBGrid1"));
}

TEST_F(FrmMainFrameTest, AltPAndTheDownArrowChooseExitProperty) {
    FrmMain* w = openActiveMain();
    auto* option22 = w->control<QRadioButton>("Option22");
    w->control<QWidget>("txtCustErrMB1")->setFocus();
    ASSERT_TRUE(waitForFocus("txtCustErrMB1"));
    // The P comes from the ampersand in the caption "Exit &Property". It has to work from a text
    // box in another part of the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return option22->isChecked(); }, 2000));
    EXPECT_TRUE(waitForFocus("Option22"));

    auto* option16 = w->control<QRadioButton>("Option16");
    // Puts the selection back to Option16, so that Option22 being checked at the end is the work
    // of the arrow key.
    option16->setChecked(true);
    option16->setFocus();
    ASSERT_TRUE(waitForFocus("Option16"));
    // Option22 lies directly below Option16, on the second line of the frame, so Down reaches it
    // where Right goes to Option17.
    QTest::keyClick(option16, Qt::Key_Down);
    EXPECT_TRUE(waitForFocus("Option22"));
    EXPECT_TRUE(option22->isChecked());
}

// One text box, and the control that must have the focus after Enter is pressed in it.
struct EnterCase {
    const char* box;
    const char* select; // option selected first, or nullptr
    const char* next;
};

/// The box, and the option selected first if any: "txtCustErrMB1_Option5".
std::string enterCaseName(const EnterCase& c) {
    // Two boxes appear twice in the list, so the option is added to keep the names unique, which
    // GoogleTest requires.
    return std::string(c.box) + (c.select != nullptr ? std::string("_") + c.select : std::string());
}

void PrintTo(const EnterCase& c, std::ostream* os) {
    *os << enterCaseName(c);
}

class EnterAsTabTest : public UiTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterAsTabTest, EnterQueuesATabAndNeverReachesTheBox) {
    const EnterCase& c = GetParam();
    FrmMain* w = openActiveMain();
    if (c.select != nullptr) {
        w->control<QRadioButton>(c.select)->setChecked(true);
    }
    QWidget* box = w->control<QWidget>(c.box);
    box->setFocus();
    ASSERT_TRUE(waitForFocus(c.box));
    // Typed first so that the last check can tell whether Enter changed the text.
    QTest::keyClicks(box, "ab");
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        // Needed again for the second key, because the first one has moved the focus on.
        box->setFocus();
        ASSERT_TRUE(waitForFocus(c.box));
        // The Enter key of the number pad comes with the keypad modifier in Qt, and both keys must
        // act alike.
        QTest::keyClick(box, enter, enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // Queued: the focus has not moved while the key is being handled.
        EXPECT_EQ(focusedControl(), QLatin1String(c.box));
        EXPECT_TRUE(waitForFocus(c.next)) << "focus in " << focusedControl().toStdString();
    }
    // Four effects are ruled out at once: a line break in the multi-line box, a tab character, a
    // replaced text and a cleared one.
    EXPECT_EQ(captionOf(box), "ab");
}

// Where the next stop is an option group, Enter lands on its selected button: from txtCustErrMB1
// that is Option1 at opening but Option5 once that is chosen. This is the same order as the Tab
// walks.
INSTANTIATE_TEST_SUITE_P(Boxes, EnterAsTabTest,
                         ::testing::Values(EnterCase{"txtCustFunctionName", nullptr, "cmbProject"},
                                           EnterCase{"txtCustErrNum", nullptr, "txtCustErrStmt"},
                                           EnterCase{"txtCustErrStmt", nullptr, "txtCustErrHandler"},
                                           EnterCase{"txtCustErrHandler", nullptr, "txtCustErrMB1"},
                                           EnterCase{"txtCustErrMB1", nullptr, "Option1"},
                                           EnterCase{"txtCustErrMB1", "Option5", "Option5"},
                                           EnterCase{"txtCustErrMB3", nullptr, "Option16"},
                                           EnterCase{"txtCustErrMB3", "Option18", "Option18"}),
                         [](const ::testing::TestParamInfo<EnterCase>& info) { return enterCaseName(info.param); });

} // namespace
} // namespace tw::test
