#include "StandardOptions.h"
#include "addin/AddinModule.h"
#include "addin/Registration.h"
#include "host/HostWindow.h"
#include "platform/ClassRegistry.h"
#include "ui/QtClipboard.h"
#include "ui/QtMessageBoxes.h"

#include <QApplication>

#include <memory>

namespace {

constexpr std::string_view kHelpText =
    "Usage: trapwise-host [--help | --version]\n"
    "\n"
    "The stand-in development environment with the Trapwise add-in. It loads the add-ins\n"
    "ticked in VB.INI (WINDIR, or ~/.config/trapwise-host when WINDIR is not set) and works\n"
    "in the current directory, where Trapwise looks for Tallowin.mdb and Tallowin.hlp.\n"
    "\n"
    "  -h, --help     print this text and end, touching no file\n"
    "      --version  print the version and end, touching no file\n";

} // namespace

// The stand-in development environment with Trapwise installed. It works in the current
// directory, where the add-in looks for its store.
int main(int argc, char** argv) {
    if (const std::optional<int> status = tw::answerStandardOption(argc, argv, "trapwise-host", kHelpText)) {
        return *status;
    }
    QApplication app(argc, argv);
    tw::QtMessageBoxes boxes;
    tw::QtClipboard clipboard;
    tw::ClassRegistry registry;
    tw::registerTrapwise(registry, std::make_shared<tw::AddinModule>(boxes, clipboard));
    tw::host::HostWindow window(registry, boxes);
    // trapwise-host FILE...: source files and projects (.vbp) open as if chosen in File, Open.
    for (const QString& path : app.arguments().mid(1)) {
        window.openFile(path);
    }
    window.show();
    return app.exec();
}
