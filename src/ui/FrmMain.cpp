/*
 * Builds the main window from the table that frmMainControls() returns and answers its own help,
 * About and Exit commands. The constructor runs buildControls(), then buildMenus(), and fixes the
 * window's size last, because that size includes the height of the filled menu bar. Controls and
 * menu actions get their names as objectName, and later lookups here and in FrmMainBehaviour go by
 * those names. The first show centres the window, sets the focus and emits loaded().
 */
#include "ui/FrmMain.h"

#include "ui/EnterAsTab.h"
#include "ui/EtchedFrame.h"
#include "ui/FrmAbout.h"
#include "ui/HelpViewer.h"
#include "ui/Icons.h"
#include "ui/Layout.h"
#include "ui/OptionButtonStyle.h"
#include "ui/OptionGroupTabStop.h"
#include "ui/RecordGrid.h"
#include "ui/Twips.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QShortcut>

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

namespace tw {

namespace {

constexpr int kGaugeMaximum = 32767;

// The boxes in which Enter moves the focus on.
constexpr const char* kEnterAsTabBoxes[] = {"txtCustFunctionName", "txtCustErrNum", "txtCustErrStmt",
                                            "txtCustErrHandler",   "txtCustErrMB1", "txtCustErrMB3"};

// Makes the widget for one table row; buildControls() then names, places and enables it. The
// caption doubles as the starting text of the two text box kinds, while combo boxes, gauges and
// grids ignore it. A new ControlKind needs a case of its own here, since the caller uses the
// returned pointer at once.
QWidget* makeControl(const ControlEntry& entry, QWidget* parent) {
    const QString caption = QString::fromUtf8(entry.caption);
    switch (entry.kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(caption, parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(entry.alignment);
        return label;
    }
    case ControlKind::TextBox: {
        auto* box = new QLineEdit(caption, parent);
        box->setCursorPosition(0);
        return box;
    }
    case ControlKind::MultiLineTextBox: {
        auto* box = new QPlainTextEdit(caption, parent);
        box->setTabChangesFocus(true);
        box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        return box;
    }
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        return combo;
    }
    case ControlKind::Frame: {
        return new EtchedFrame(caption, parent);
    }
    case ControlKind::OptionButton: {
        auto* option = new QRadioButton(caption, parent);
        // Option buttons under one parent exclude each other, so a frame forms one group and at
        // most one of its buttons stays selected.
        option->setChecked(entry.selected);
        return option;
    }
    case ControlKind::Gauge: {
        auto* gauge = new QProgressBar(parent);
        gauge->setRange(0, kGaugeMaximum);
        gauge->setValue(0);
        gauge->setTextVisible(false);
        return gauge;
    }
    case ControlKind::RecordGrid:
        return new RecordGrid(parent);
    case ControlKind::Grid: {
        auto* grid = new QTableView(parent);
        setUpDataGrid(*grid);
        return grid;
    }
    }
    return nullptr;
}

bool takesFocus(ControlKind kind) {
    return kind != ControlKind::Label && kind != ControlKind::Frame && kind != ControlKind::Gauge;
}

} // namespace

// Qt::CustomizeWindowHint switches off the default title bar hints, so those listed after it are
// the full set: a title, a system menu and a close button, but no minimise or maximise.
FrmMain::FrmMain(AppContext context, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint),
      m_context(context), m_placement(new CentredPlacement(*this)) {
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Trapwise"));
    setWindowIcon(trapwiseIcon());
    setFont(formFont());
    setPalette(formPalette(palette()));
    buildControls();
    buildMenus();

    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, &FrmMain::openHelp);

    const int dpiX = logicalDpiX();
    const int dpiY = logicalDpiY();
    const QSize client = twipsToPixels(kFrmMainClientTwips, dpiX, dpiY);
    centralWidget()->setFixedSize(client);
    // The menu bar lies above the central widget, so its height is added to the client height
    // instead of being taken from the controls. The size hint counts the entries, which is why the
    // menus are built before this.
    setFixedSize(client.width(), client.height() + menuBar()->sizeHint().height());
}

void FrmMain::buildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    const int dpiX = logicalDpiX();
    const int dpiY = logicalDpiY();
    std::map<std::string_view, QWidget*> frames;
    std::vector<std::pair<int, QWidget*>> focusOrder;
    for (const ControlEntry& entry : frmMainControls()) {
        // A frame has to stand in the table before the controls inside it; otherwise at() throws
        // std::out_of_range.
        QWidget* parent = entry.frame != nullptr ? frames.at(entry.frame) : client;
        QWidget* w = makeControl(entry, parent);
        w->setObjectName(QLatin1String(entry.name));
        // Geometry is relative to the parent, so a control inside a frame has its twips measured
        // from the frame's corner.
        w->setGeometry(twipsToPixels(entry.twips, dpiX, dpiY));
        w->setEnabled(entry.enabled);
        // Hiding a control explicitly keeps it hidden when the window is shown; a visible one
        // still appears only together with the window.
        w->setVisible(entry.visible);
        setUpCaption(*w);
        if (entry.kind == ControlKind::Frame) {
            frames.emplace(entry.name, w);
        }
        if (takesFocus(entry.kind)) {
            focusOrder.emplace_back(entry.tab, w);
        } else {
            w->setFocusPolicy(Qt::NoFocus);
        }
    }

    // A button that shares its group's place keeps its place in the table.
    std::stable_sort(focusOrder.begin(), focusOrder.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Links each control to the next. Tab places 3, 1, 1 sort to the second, third and first
    // control, and the loop then links second to third and third to first. With fewer than two
    // controls it does nothing.
    for (std::size_t i = 1; i < focusOrder.size(); ++i) {
        setTabOrder(focusOrder[i - 1].second, focusOrder[i].second);
    }
    for (const auto& [name, frame] : frames) {
        new OptionGroupTabStop(*static_cast<QGroupBox*>(frame));
    }
    // Made after the controls, so that it is destroyed after them.
    auto* optionStyle = new OptionButtonStyle(lowestOptionHeight(dpiY) - 1);
    // QWidget::setStyle() takes no ownership, so the window owns the one style that the option
    // buttons share.
    optionStyle->setParent(this);
    for (QRadioButton* option : client->findChildren<QRadioButton*>()) {
        option->setStyle(optionStyle);
    }

    auto* enterAsTab = new EnterAsTab(this);
    for (const char* name : kEnterAsTabBoxes) {
        // The result is dereferenced directly, so each name in kEnterAsTabBoxes must exist in the
        // control table.
        enterAsTab->watch(*client->findChild<QWidget*>(QLatin1String(name)));
    }
}

// Connects just Exit, help and About. FrmMainBehaviour finds its commands by the names given here
// and leaves a command unconnected when its name is missing, so a renamed action stops working
// without an error.
void FrmMain::buildMenus() {
    const auto named = [](QAction* a, const char* name) {
        a->setObjectName(QLatin1String(name));
        return a;
    };
    const auto subMenu = [&](QWidget* owner, const QString& caption, const char* name) {
        auto* menu = new QMenu(caption, owner);
        menu->setObjectName(QLatin1String(name));
        named(menu->menuAction(), name);
        return menu;
    };

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));

    QMenu* file = subMenu(bar, QStringLiteral("&File"), "mnuFile");
    bar->addMenu(file);
    named(file->addAction(QStringLiteral("&Delete")), "mnuDelete");
    QMenu* vbErrors = subMenu(file, QStringLiteral("&VB Errors"), "mnuVBErrors");
    file->addMenu(vbErrors);
    named(vbErrors->addAction(QStringLiteral("View VB Errors")), "mnuViewVBErrors");
    named(vbErrors->addAction(QStringLiteral("Get VB Errors")), "mnuGetVBErrors");
    named(vbErrors->addAction(QStringLiteral("Delete VB Errors")), "mnuDeleteVBErrors");
    named(file->addSeparator(), "mnuline");
    named(file->addAction(QStringLiteral("Compact / Repair Database")), "mnuCompactRepair");
    named(file->addSeparator(), "mnuline1");
    QAction* exitAction = named(file->addAction(QStringLiteral("&Exit")), "mnuExit");
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    named(bar->addAction(QStringLiteral("&Save, Copy, Exit")), "mnuSaveCopyExit");

    QMenu* help = subMenu(bar, QStringLiteral("&Help"), "mnuHelp");
    bar->addMenu(help);
    // "F-1" is part of the caption only; F1 itself is the window's shortcut.
    QAction* helpAction = named(help->addAction(QStringLiteral("&Trapwise Help   F-1")), "mnuTrapwiseHelp");
    connect(helpAction, &QAction::triggered, this, &FrmMain::openHelp);
    QAction* aboutAction = named(help->addAction(QStringLiteral("&About")), "mnuAbout");
    connect(aboutAction, &QAction::triggered, this, &FrmMain::showAbout);
}

QAction* FrmMain::action(const char* name) const {
    return findChild<QAction*>(QLatin1String(name));
}

void FrmMain::showEvent(QShowEvent* event) {
    // Loading happens once per window; a later show (after a hide) is not a load.
    if (!m_loaded) {
        // Set before loaded() is emitted, so a receiver that causes another show cannot start the
        // load again.
        m_loaded = true;
        m_placement->centre();
        control<QWidget>("txtCustFunctionName")->setFocus();
        emit loaded();
    }
    QMainWindow::showEvent(event);
}

// The file is read again on each call, so an open viewer takes on changed text. When reading
// yields nothing, a viewer already open stays as it is.
void FrmMain::openHelp() {
    const QString path = helpFilePath();
    const std::optional<QString> text = readHelpFile(path, m_context.boxes);
    if (!text) {
        return;
    }
    if (m_help.isNull()) {
        m_help = new HelpViewer(m_context.boxes, this);
        // Without a window manager nobody gives the input focus back when the viewer goes.
        connect(m_help, &QObject::destroyed, this, [this] { activateWindow(); });
    }
    m_help->setHelpText(*text, QFileInfo(path).absolutePath());
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void FrmMain::showAbout() {
    FrmAbout about(this, m_context.state.store.DatabaseShown);
    about.exec();
    // Without a window manager nobody gives the input focus back when a modal box goes.
    activateWindow();
}

} // namespace tw
