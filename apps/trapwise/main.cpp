#include "addin/Main.h"
#include "StandardOptions.h"
#include "platform/StderrMessageBoxes.h"
#include "ui/QtMessageBoxes.h"

#include <QApplication>
#include <QCoreApplication>

namespace {

constexpr std::string_view kHelpText =
    "Usage: trapwise [--help | --version]\n"
    "\n"
    "Run by itself, trapwise enters the Trapwise add-in in the development environment's\n"
    "VB.INI (section Add-Ins32, key Trapwise.ErrLogEvents) and ends. VB.INI lies in the\n"
    "directory named by WINDIR, or when it is not set in $XDG_CONFIG_HOME/trapwise-host\n"
    "(~/.config/trapwise-host).\n"
    "\n"
    "  -h, --help     print this text and end, touching no file\n"
    "      --version  print the version and end, touching no file\n";

// A box shown where no one can see it would wait for ever: such runs answer on stderr.
bool canShowWindows() {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty()) {
        return !platform.startsWith(QLatin1String("offscreen")) && !platform.startsWith(QLatin1String("minimal"));
    }
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

// Run by itself the add-in enters itself in VB.INI and ends; it reads no other arguments.
int main(int argc, char** argv) {
    if (const std::optional<int> status = tw::answerStandardOption(argc, argv, "trapwise", kHelpText)) {
        return *status;
    }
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
