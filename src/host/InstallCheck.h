#pragma once

#include "platform/MessageBoxes.h"

#include <QTextStream>

class QMainWindow;

namespace tw::host {

/// Message boxes for the installation check: written to the report and counted, each answered
/// with its default button, so the check never waits for anyone.
class CountingMessageBoxes : public MessageBoxes {
public:
    explicit CountingMessageBoxes(QTextStream& out) : m_out(out) {}
    int MsgBox(const QString& text, int buttons, const QString& title) override;
    int shown() const { return m_shown; }

private:
    QTextStream& m_out;
    int m_shown = 0;
};

/// Checks an installed host as a user would: every line an add-in put into the Add-Ins menu is
/// chosen, the window it opens gets F1, and the help window that F1 opens must show text.
/// Writes what it found to out; returns 0 when every step worked and no message box was shown,
/// else 1.
int runInstallCheck(QMainWindow& host, const CountingMessageBoxes& boxes, QTextStream& out);

} // namespace tw::host
