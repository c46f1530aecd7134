/*
 * Works through a host's Add-Ins menu like a user and writes a report as it goes. For each add-in
 * line it triggers the action, waits for a new window, fires that window's F1 shortcut and waits
 * for a help window with text. A new window is recognised by comparing sets of visible top-level
 * widgets, so each snapshot must be taken before the step it measures.
 */
#include "host/InstallCheck.h"

#include "platform/StderrMessageBoxes.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QShortcut>
#include <QTextBrowser>
#include <QWidget>

#include <algorithm>
#include <set>

namespace tw::host {

namespace {

std::set<QWidget*> visibleWindows() {
    std::set<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            windows.insert(w);
        }
    }
    return windows;
}

// Events are delivered until something new is on the screen, or a while has passed.
QWidget* newWindowAfter(const std::set<QWidget*>& before) {
    // The 10 is a limit in milliseconds for one turn, not a pause; after 200 turns without a new
    // window the caller gets null.
    for (int turn = 0; turn < 200; ++turn) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        for (QWidget* w : visibleWindows()) {
            if (!before.contains(w)) {
                return w;
            }
        }
    }
    return nullptr;
}

// The key works through the window's own F1 shortcut, as a key press would reach it.
bool pressF1(QWidget& window) {
    const QList<QShortcut*> shortcuts = window.findChildren<QShortcut*>();
    const auto f1 = std::find_if(shortcuts.begin(), shortcuts.end(), [](const QShortcut* s) {
        return s->isEnabled() && s->key() == QKeySequence(Qt::Key_F1);
    });
    if (f1 == shortcuts.end()) {
        return false;
    }
    // Emitted directly, so the window needs no keyboard focus.
    Q_EMIT(*f1)->activated();
    return true;
}

} // namespace

int CountingMessageBoxes::MsgBox(const QString& text, int buttons, const QString& title) {
    ++m_shown;
    m_out << "message box \"" << title << "\": " << text << Qt::endl;
    return StderrMessageBoxes::defaultAnswer(buttons);
}

int runInstallCheck(QMainWindow& host, const CountingMessageBoxes& boxes, QTextStream& out) {
    int problems = 0;
    const auto fail = [&](const QString& what) {
        out << "FAIL: " << what << Qt::endl;
        ++problems;
    };
    const QMenu* addIns = host.findChild<QMenu*>(QStringLiteral("menuAddIns"));
    // Without the menu nothing else can be tested, so this returns at once, without the closing
    // summary line.
    if (addIns == nullptr) {
        fail(QStringLiteral("the host has no Add-Ins menu"));
        return 1;
    }
    // The manager and the separator come first; add-ins put their lines below them.
    QList<QAction*> lines;
    for (QAction* action : addIns->actions()) {
        if (!action->isSeparator() && action->objectName() != QLatin1String("actionAddInManager")) {
            lines.append(action);
        }
    }
    if (lines.isEmpty()) {
        fail(QStringLiteral("no add-in put a line into the Add-Ins menu (is it ticked in VB.INI?)"));
    }
    for (QAction* line : lines) {
        out << "menu line: " << line->text() << Qt::endl;
        const std::set<QWidget*> before = visibleWindows();
        line->trigger();
        QWidget* window = newWindowAfter(before);
        if (window == nullptr) {
            fail(QStringLiteral("the line opened no window"));
            // One failing add-in does not stop the check; the next line is still tried.
            continue;
        }
        out << "window: " << window->windowTitle() << Qt::endl;
        // Taken again so that the add-in's own window counts as old and only the help window can
        // be new.
        const std::set<QWidget*> beforeHelp = visibleWindows();
        if (!pressF1(*window)) {
            fail(QStringLiteral("the window has no F1 key"));
            continue;
        }
        QWidget* help = newWindowAfter(beforeHelp);
        const QTextBrowser* text = help != nullptr ? help->findChild<QTextBrowser*>() : nullptr;
        if (text == nullptr || text->toPlainText().trimmed().isEmpty()) {
            fail(QStringLiteral("F1 showed no help text"));
            continue;
        }
        out << "help: " << help->windowTitle() << ", " << text->toPlainText().size() << " characters" << Qt::endl;
    }
    // The count runs from the creation of the boxes object, so messages shown before this function
    // started fail the check as well.
    if (boxes.shown() > 0) {
        fail(QStringLiteral("%1 message box(es) were shown").arg(boxes.shown()));
    }
    out << (problems == 0 ? "install check passed" : "install check failed") << Qt::endl;
    return problems == 0 ? 0 : 1;
}

} // namespace tw::host
