#include "addin/Main.h"
#include "platform/StderrMessageBoxes.h"
#include "ui/QtMessageBoxes.h"

#include <QApplication>
#include <QCoreApplication>

namespace {

// A box shown where no one can see it would wait for ever: such runs answer on stderr.
bool canShowWindows() {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty()) {
        return !platform.startsWith(QLatin1String("offscreen")) && !platform.startsWith(QLatin1String("minimal"));
    }
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

// Run by itself the add-in enters itself in VB.INI and ends; it takes no arguments.
int main(int argc, char** argv) {
    if (!canShowWindows()) {
        const QCoreApplication app(argc, argv);
        tw::StderrMessageBoxes boxes;
        tw::Main(boxes);
        return 0;
    }
    const QApplication app(argc, argv);
    tw::QtMessageBoxes boxes;
    tw::Main(boxes);
    return 0;
}
