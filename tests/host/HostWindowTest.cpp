/*
 * Checks how the host window loads, runs and unloads add-ins, using fakes registered under two
 * ProgIDs. The fixture fills the class registry, a test writes the ini file that says which
 * add-ins are ticked, and constructing the window then loads those. The fakes count what happens
 * to them in a log for each ProgID, which the tests compare with the Add-Ins menu, the rewritten
 * ini file and the message boxes shown. A last test covers pasting into the code pane.
 */
#include "host/HostWindow.h"
#include "host/AddInManagerDialog.h"

#include "platform/ClassRegistry.h"
#include "platform/Failure.h"
#include "support/FakeSeams.h"
#include "support/TempDirTest.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace tw::test {
namespace {

using host::HostWindow;

/// What the fake add-ins did, by ProgID.
struct Log {
    int startups = 0;
    int connects = 0;
    int disconnects = 0;
    int clicks = 0;
    // Set by a test to make the add-in throw when it is disconnected; it is read at that moment,
    // so it can be set at any time before.
    bool failDisconnect = false;
};

class FakeSink : public vbext::MenuEventSink {
public:
    explicit FakeSink(Log& log) : m_log(log) {}
    void AfterClick() override { ++m_log.clicks; }

private:
    Log& m_log;
};

class FakeAddIn : public vbext::AddIn {
public:
    FakeAddIn(Log& log, QString caption) : m_log(log), m_caption(std::move(caption)) {}
    // Adds one line to the Add-Ins menu and hooks a sink to it. The line and the id returned by
    // ConnectEvents are kept, as both are needed to undo this in DisconnectAddIn.
    void ConnectAddIn(std::shared_ptr<vbext::Application> app) override {
        ++m_log.connects;
        m_app = app;
        m_line = app->AddInMenu().MenuItems().Add(m_caption);
        m_id = m_line->ConnectEvents(std::make_shared<FakeSink>(m_log));
    }
    void DisconnectAddIn(std::int16_t&) override {
        // Counting comes before the throw, so a refused disconnect is still recorded as an
        // attempt.
        ++m_log.disconnects;
        if (m_log.failDisconnect) {
            throw Failure(QStringLiteral("Disconnect refused"));
        }
        // Undoes the connection in reverse order: the sink is unhooked while the line is still in
        // the menu, then the line is removed. After a refusal neither step is reached.
        m_line->DisconnectEvents(m_id);
        m_app->AddInMenu().MenuItems().Remove(m_line);
    }

private:
    Log& m_log;
    QString m_caption;
    std::shared_ptr<vbext::Application> m_app;
    std::shared_ptr<vbext::MenuLine> m_line;
    std::int32_t m_id = 0;
};

class HostWindowTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* progId : {"Fake.AddIn", "Other.AddIn"}) {
            const QString id = QString::fromLatin1(progId);
            // The factories below capture this reference. It stays valid when further logs are
            // added, because a std::map does not move its elements.
            Log& log = logs[id];
            // The caption is the part of the ProgID before the first dot, so Fake.AddIn gets the
            // menu line Fake.
            registry.add({id, [&log] { ++log.startups; },
                          [&log, id] { return std::make_shared<FakeAddIn>(log, id.section(QLatin1Char('.'), 0, 0)); }});
        }
    }
    static QMenu* addInsMenu(HostWindow& w) { return w.findChild<QMenu*>(QStringLiteral("menuAddIns")); }
    static QStringList captions(HostWindow& w) {
        QStringList out;
        for (QAction* a : addInsMenu(w)->actions()) {
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        return out;
    }
    // Returns null when no line has exactly this text, which the tests use to show that an
    // add-in's line is gone.
    static QAction* line(HostWindow& w, const QString& caption) {
        for (QAction* a : addInsMenu(w)->actions()) {
            if (a->text() == caption) {
                return a;
            }
        }
        return nullptr;
    }
    /// Opens the Add-In Manager as a user does, toggles the tick of each named row and presses OK.
    static void toggleInManager(HostWindow& w, const QStringList& progIds) {
        QAction* manager = w.findChild<QAction*>(QStringLiteral("actionAddInManager"));
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(manager->isEnabled());
        manager->trigger();
        // The dialog is looked up right after the trigger, so the command must return while the
        // dialog is still open; a call that blocked until it closed would never get here.
        auto* dialog = w.findChild<host::AddInManagerDialog*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }));
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("addInList"));
        for (const QString& id : progIds) {
            const auto items = list->findItems(id, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            list->setCurrentItem(items.front());
            // Space flips the tick whatever its state, so callers name the rows to change and not
            // the state they want.
            QTest::keyClick(list, Qt::Key_Space);
        }
        auto* ok = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        // Waits until the dialog object is destroyed and not merely hidden; otherwise a second
        // call could find the old dialog.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.findChild<host::AddInManagerDialog*>() == nullptr; }));
    }

    // The window refers to these members and the tests declare it as a local variable, so it is
    // destroyed before them.
    ClassRegistry registry;
    std::map<QString, Log> logs;
    ScriptedBoxes boxes;
};

TEST_F(HostWindowTest, TickedAddInsAreLoadedAtStartAndTheirLineReachesTheSink) {
    writeIni("[Add-Ins32]\nFake.AddIn=1\nOther.AddIn=0\n");
    HostWindow w(registry, boxes);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Stand-in Development Environment - Trapwise host"));
    EXPECT_EQ(logs["Fake.AddIn"].startups, 1);
    EXPECT_EQ(logs["Fake.AddIn"].connects, 1);
    EXPECT_EQ(logs["Other.AddIn"].startups, 0);
    EXPECT_EQ(captions(w),
              (QStringList{QStringLiteral("Add-In &Manager..."), QStringLiteral("-"), QStringLiteral("Fake")}));
    line(w, QStringLiteral("Fake"))->trigger();
    EXPECT_EQ(logs["Fake.AddIn"].clicks, 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(HostWindowTest, TheManagerUnloadsAndLoadsAndStoresTheTicks) {
    writeIni("; mine\n[Add-Ins32]\nFake.AddIn=1\nOther.AddIn=0\n");
    HostWindow w(registry, boxes);
    toggleInManager(w, {QStringLiteral("Fake.AddIn"), QStringLiteral("Other.AddIn")});
    EXPECT_EQ(logs["Fake.AddIn"].disconnects, 1);
    EXPECT_EQ(logs["Other.AddIn"].connects, 1);
    EXPECT_EQ(line(w, QStringLiteral("Fake")), nullptr);
    ASSERT_NE(line(w, QStringLiteral("Other")), nullptr);
    // Only the two values may change; the user's comment line and the order of the entries must
    // survive the rewrite.
    EXPECT_EQ(readIni(), QByteArray("; mine\n[Add-Ins32]\nFake.AddIn=0\nOther.AddIn=1\n"));

    toggleInManager(w, {QStringLiteral("Fake.AddIn")});
    // The first connect came from the ini file at start, the second from ticking the row again
    // after it had been unloaded.
    EXPECT_EQ(logs["Fake.AddIn"].connects, 2);
    EXPECT_TRUE(w.isLoaded(QStringLiteral("Fake.AddIn")));
    EXPECT_EQ(readIni(), QByteArray("; mine\n[Add-Ins32]\nFake.AddIn=1\nOther.AddIn=1\n"));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(HostWindowTest, AnUnknownProgIdIsReportedAndSkipped) {
    // The unknown ProgID stands first, so the test also shows that its failure does not keep the
    // next add-in from loading.
    writeIni("[Add-Ins32]\nMissing.AddIn=1\nFake.AddIn=1\n");
    HostWindow w(registry, boxes);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("\"Missing.AddIn\"")));
    EXPECT_FALSE(w.isLoaded(QStringLiteral("Missing.AddIn")));
    EXPECT_TRUE(w.isLoaded(QStringLiteral("Fake.AddIn")));
}

TEST_F(HostWindowTest, ClosingDisconnectsAndShowsADisconnectError) {
    writeIni("[Add-Ins32]\nFake.AddIn=1\nOther.AddIn=1\n");
    logs["Fake.AddIn"].failDisconnect = true;
    HostWindow w(registry, boxes);
    w.show();
    w.close();
    // Fake.AddIn throws here, yet Other.AddIn must still be disconnected, and the failed one must
    // no longer count as loaded.
    EXPECT_EQ(logs["Fake.AddIn"].disconnects, 1);
    EXPECT_EQ(logs["Other.AddIn"].disconnects, 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("Disconnect refused")));
    EXPECT_FALSE(w.isLoaded(QStringLiteral("Fake.AddIn")));
}

TEST_F(HostWindowTest, PastingTakesCarriageReturnAsLineBreak) {
    HostWindow w(registry, boxes);
    w.show();
    auto* pane = w.findChild<QPlainTextEdit*>(QStringLiteral("codePane"));
    ASSERT_NE(pane, nullptr);
    // The text holds a lone carriage return and no line feed; the pane must still make two blocks
    // of it.
    QGuiApplication::clipboard()->setText(QStringLiteral("On Error GoTo err_32767\rerr_32767:"));
    QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pane->blockCount(), 2);
    EXPECT_EQ(pane->toPlainText(), QStringLiteral("On Error GoTo err_32767\nerr_32767:"));
}

} // namespace
} // namespace tw::test
