#include "addin/AddinModule.h"
#include "addin/Registration.h"
#include "host/HostWindow.h"
#include "platform/ClassRegistry.h"
#include "ui/QtClipboard.h"
#include "ui/QtMessageBoxes.h"

#include <QApplication>

#include <memory>

// The stand-in development environment with Trapwise installed. It works in the current
// directory, where the add-in looks for its store.
int main(int argc, char** argv) {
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
