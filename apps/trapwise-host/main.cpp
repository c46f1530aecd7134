#include "addin/AddinModule.h"
#include "addin/Registration.h"
#include "host/HostWindow.h"
#include "host/InstallCheck.h"
#include "platform/ClassRegistry.h"
#include "ui/QtClipboard.h"
#include "ui/QtMessageBoxes.h"

#include <QApplication>

#include <memory>

namespace {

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
    QApplication app(argc, argv);
    if (QApplication::arguments().contains(QStringLiteral("--check-install"))) {
        return checkInstall();
    }
    tw::QtMessageBoxes boxes;
    tw::QtClipboard clipboard;
    tw::ClassRegistry registry;
    tw::registerTrapwise(registry, std::make_shared<tw::AddinModule>(boxes, clipboard));
    tw::host::HostWindow window(registry, boxes);
    window.show();
    return app.exec();
}
