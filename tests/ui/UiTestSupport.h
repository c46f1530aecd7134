#pragma once

#include "support/FakeSeams.h"
#include "support/TempDirTest.h"
#include "ui/FrmMain.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace tw::test {

/// A test that opens real main windows over fake seams, and closes whatever it opened.
class UiTest : public TempDirTest {
protected:
    void TearDown() override {
        for (const QPointer<FrmMain>& w : m_windows) {
            delete w.data();
        }
        TempDirTest::TearDown();
    }

    /// Opens a main window as the add-in does: a top-level window, shown.
    FrmMain* openMain() {
        auto* w = new FrmMain(AppContext{m_state, m_boxes, m_clipboard});
        m_windows.emplace_back(w);
        w->show();
        return w;
    }

    /// Opens a main window and waits until it is the active window.
    FrmMain* openActiveMain() {
        FrmMain* w = openMain();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    ModuleState m_state;
    ScriptedBoxes m_boxes;
    MemoryClipboard m_clipboard;

private:
    std::vector<QPointer<FrmMain>> m_windows;
};

/// Runs inspect on the next modal widget as soon as it is shown, then closes it if inspect did
/// not; gives up (and closes nothing) after a bounded number of tries, so no test hangs.
inline void onNextModal(std::function<void(QWidget*)> inspect) {
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [inspect, tries, poll]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            if (++*tries < 500) {
                QTimer::singleShot(0, *poll);
            } else {
                *poll = nullptr;
            }
            return;
        }
        const QPointer<QWidget> guard(modal);
        inspect(modal);
        if (!guard.isNull() && guard->isVisible()) {
            guard->close();
        }
        *poll = nullptr; // breaks the cycle
    };
    QTimer::singleShot(0, *poll);
}

} // namespace tw::test
