#include "StandardOptions.h"
#include "addin/AddinModule.h"
#include "addin/Registration.h"
#include "host/HostWindow.h"
#include "host/InstallCheck.h"
#include "platform/ClassRegistry.h"
#include "ui/QtClipboard.h"
#include "ui/QtMessageBoxes.h"

#include <QApplication>
#include <QFileInfo>

#include <memory>

namespace {

constexpr std::string_view kHelpText =
    "Usage: trapwise-host [FILE...] | --check-install | --help | --version\n"
    "\n"
    "The stand-in development environment with the Trapwise add-in. It loads the add-ins\n"
    "ticked in VB.INI (WINDIR, or ~/.config/trapwise-host when WINDIR is not set) and works\n"
    "in the current directory, where Trapwise looks for Tallowin.mdb and Tallowin.hlp.\n"
    "\n"
    "  FILE             a module, class, form or control, or a project (.vbp), to open\n"
    "  --check-install  load the ticked add-ins, open each one's window and its help with F1,\n"
    "                   say what was found and end: 0 when everything worked\n"
    "  -h, --help       print this text and end, touching no file\n"
    "      --version    print the version and end, touching no file\n";

// Loads the add-ins as a user's start would, drives each one's window once, and reports.
int checkInstall() {
    QTextStream out(stdout);
    tw::host::CountingMessageBoxes boxes(out);
    tw::QtClipboard clipboard;
    tw::ClassRegistry registry;
    tw::registerTrapwise(registry, std::make_shared<tw::AddinModule>(boxes, clipboard));
    tw::host::HostWindow window(registry, boxes);
    window.show();
    return tw::host::runInstallCheck(window, boxes, out);
}

} // namespace

// The stand-in development environment with Trapwise installed. It works in the current
// directory, where the add-in looks for its store.
int main(int argc, char** argv) {
    if (const std::optional<int> status = tw::answerStandardOption(argc, argv, "trapwise-host", kHelpText)) {
        return *status;
    }
    QApplication app(argc, argv);
    if (QApplication::arguments().contains(QStringLiteral("--check-install"))) {
        return checkInstall();
    }
    tw::QtMessageBoxes boxes;
    tw::QtClipboard clipboard;
    tw::ClassRegistry registry;
    tw::registerTrapwise(registry, std::make_shared<tw::AddinModule>(boxes, clipboard));
    tw::host::HostWindow window(registry, boxes);
    // trapwise-host FILE...: source files and projects (.vbp) open as if chosen in File, Open. All
    // are named from where the host was started: a project makes its own folder the current one.
    QStringList files;
    for (const QString& path : QApplication::arguments().mid(1)) {
        files.append(QFileInfo(path).absoluteFilePath());
    }
    for (const QString& path : files) {
        window.openFile(path);
    }
    window.show();
    return app.exec();
}
