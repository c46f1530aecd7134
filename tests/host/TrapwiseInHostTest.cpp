/*
 * Checks how the host offers the add-in in its menu, depending on the value of its ini entry. Each
 * test writes the ini and then builds its own host window, because the entry has to be there
 * first. With 1 the menu line opens the add-in's window; with 0 there is no line and nothing is
 * loaded.
 */
#include "addin/AddinModule.h"
#include "addin/Registration.h"
#include "host/HostWindow.h"
#include "platform/ClassRegistry.h"
#include "support/FakeSeams.h"
#include "support/TempDirTest.h"
#include "ui/FrmMain.h"

#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace tw::test {
namespace {

class TrapwiseInHostTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        makeStore();
        registerTrapwise(registry, module);
    }
    // Returns nullptr when the menu has no such line, which the unticked case expects.
    static QAction* trapwiseLine(host::HostWindow& w) {
        for (QAction* a : w.findChild<QMenu*>(QStringLiteral("menuAddIns"))->actions()) {
            if (a->text() == QStringLiteral("Trapwise")) {
                return a;
            }
        }
        return nullptr;
    }

    ScriptedBoxes boxes;
    MemoryClipboard clipboard;
    std::shared_ptr<AddinModule> module = std::make_shared<AddinModule>(boxes, clipboard);
    ClassRegistry registry;
};

TEST_F(TrapwiseInHostTest, TheLineOpensOneMainWindowAndAFreshOneAfterClosing) {
    writeIni("[Add-Ins32]\nTrapwise.ErrLogEvents=1\n");
    host::HostWindow w(registry, boxes);
    w.show();
    QAction* line = trapwiseLine(w);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(module->opener.window(), nullptr);

    line->trigger();
    QPointer<FrmMain> first = module->opener.window();
    ASSERT_FALSE(first.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.isNull() && first->isVisible(); }));

    // A second trigger while the window is open must give back the same window, not another one.
    line->trigger();
    EXPECT_EQ(module->opener.window(), first.data());

    first->close();
    // Waits for destruction, not just hiding, so the next trigger has to create a new window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));
    line->trigger();
    ASSERT_NE(module->opener.window(), nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return module->opener.window() != nullptr && module->opener.window()->isVisible(); }));
    module->opener.window()->close();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
}

TEST_F(TrapwiseInHostTest, UntickedTrapwiseIsNotLoadedAndTheHostLeavesTheEntryAlone) {
    // The entry as the add-in program enters itself: value "0".
    const QByteArray entered = "[Add-Ins32]\nTrapwise.ErrLogEvents=0\n";
    writeIni(entered);
    {
        host::HostWindow w(registry, boxes);
        w.show();
        EXPECT_EQ(trapwiseLine(w), nullptr);
        EXPECT_FALSE(w.isLoaded(QStringLiteral("Trapwise.ErrLogEvents")));
        w.close();
    }
    // Read after the host window is closed and destroyed, so a write made on the way out would be
    // noticed too.
    EXPECT_EQ(readIni(), entered);
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
} // namespace tw::test
