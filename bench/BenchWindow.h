#pragma once

// Pieces the benchmarks of the main window share.
#include "BenchSupport.h"
#include "platform/MessageBoxes.h"
#include "ui/FrmMain.h"
#include "ui/FrmMainBehaviour.h"
#include "ui/MainWindowFactory.h"
#include "ui/QtClipboard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdio>

namespace bench {

/// Counts the boxes instead of showing them: a benchmark that shows a box has failed.
class CountingBoxes : public tw::MessageBoxes {
public:
    int MsgBox(const QString& text, int, const QString&) override {
        ++shown;
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return tw::answer::OK;
    }
    int shown = 0;
};

/// Notes each paint of a widget.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            painted = true;
        }
        return false;
    }
    /// Runs events until the next paint; false when none comes.
    bool waitForPaint() {
        painted = false;
        for (int i = 0; i < 100000 && !painted; ++i) {
            QCoreApplication::processEvents();
        }
        return painted;
    }
    bool painted = false;
};

/// The main window over the benchmark store, shown once and loaded, with the boxes it shows.
template <class Boxes> struct MainWindow {
    MainWindow() {
        QDir::setCurrent(QFileInfo(Fixture::get().store()).absolutePath());
        window = tw::createMainWindow(tw::AppContext{state, boxes, clipboard});
        window->show();
        QCoreApplication::processEvents();
        behaviour = window->findChild<tw::FrmMainBehaviour*>();
    }
    tw::HandlerContext& ctx() { return behaviour->handlerContext(); }

    tw::ModuleState state;
    Boxes boxes;
    tw::QtClipboard clipboard;
    tw::FrmMain* window = nullptr;
    tw::FrmMainBehaviour* behaviour = nullptr;
};

} // namespace bench
