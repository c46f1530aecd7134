/*
 * Runs the add-in's connect and disconnect against a fake menu and checks what remains in the
 * menu, in the event connections and in the message boxes. FakeApplication hands out FakeLine
 * objects, which keep the sinks connected to them, so a test clicks a line by calling its sink.
 * The fakes can be told to fail, which shows which steps still run after an error and who gets to
 * hear of it.
 */
#include "addin/ErrLogEvents.h"

#include "addin/AddinModule.h"
#include "addin/Registration.h"
#include "platform/ClassRegistry.h"
#include "platform/Failure.h"
#include "support/FakeSeams.h"
#include "support/TempDirTest.h"
#include "ui/FrmMain.h"

#include <QFile>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace tw::test {
namespace {

// Keeps each sink under the id it handed out, so an empty map means that every connection was
// released.
class FakeLine : public vbext::MenuLine {
public:
    explicit FakeLine(QString caption) : m_caption(std::move(caption)) {}
    QString caption() const override { return m_caption; }
    std::int32_t ConnectEvents(std::shared_ptr<vbext::MenuEventSink> sink) override {
        sinks.emplace(++m_lastId, std::move(sink));
        return m_lastId;
    }
    void DisconnectEvents(std::int32_t id) override {
        // With failDisconnect set the erase is not reached, so the sink stays connected as it
        // would after a real failure.
        if (failDisconnect || sinks.erase(id) == 0) {
            throw Failure(QStringLiteral("Unknown connection"));
        }
    }
    std::map<std::int32_t, std::shared_ptr<vbext::MenuEventSink>> sinks;
    bool failDisconnect = false;

private:
    QString m_caption;
    // Counted up before use, so the first id is 41. A disconnect with a default such as 0 or 1
    // throws instead of passing by luck.
    std::int32_t m_lastId = 40;
};

// Plays the application, its add-in menu and the menu's items in one object: each accessor returns
// the object itself, and all of them work on the one list of lines.
class FakeApplication : public vbext::Application, public vbext::SubMenu, public vbext::MenuItemCollection {
public:
    vbext::SubMenu& AddInMenu() override { return *this; }
    vbext::MenuItemCollection& MenuItems() override { return *this; }
    std::shared_ptr<vbext::MenuLine> Add(const QString& caption) override {
        if (failAdd) {
            throw Failure(QStringLiteral("Menu is full"));
        }
        lines.push_back(std::make_shared<FakeLine>(caption));
        return lines.back();
    }
    void Remove(const std::shared_ptr<vbext::MenuLine>& line) override {
        // Compares pointers, not captions: only the very line that Add returned can be taken out.
        const auto it = std::find(lines.begin(), lines.end(), line);
        if (it == lines.end()) {
            throw Failure(QStringLiteral("Not in the menu"));
        }
        lines.erase(it);
    }
    std::vector<QString> captions() const {
        std::vector<QString> out;
        for (const auto& l : lines) {
            out.push_back(l->caption());
        }
        return out;
    }
    std::vector<std::shared_ptr<FakeLine>> lines;
    bool failAdd = false;
};

class ErrLogEventsTest : public TempDirTest {
protected:
    ScriptedBoxes boxes;
    MemoryClipboard clipboard;
    // Built from boxes and clipboard, which must therefore stay declared above it; addin in turn
    // needs module.
    std::shared_ptr<AddinModule> module = std::make_shared<AddinModule>(boxes, clipboard);
    std::shared_ptr<FakeApplication> app = std::make_shared<FakeApplication>();
    std::shared_ptr<ErrLogEvents> addin = std::make_shared<ErrLogEvents>(module);

    void SetUp() override {
        TempDirTest::SetUp();
        // Another tool's line is there from the start, so a connected menu has two lines and a
        // restored one has one.
        app->lines.push_back(std::make_shared<FakeLine>(QStringLiteral("Other Tool")));
    }
};

TEST_F(ErrLogEventsTest, ConnectAddsTheLineAndDisconnectRestoresTheMenu) {
    const auto before = app->captions();
    addin->ConnectAddIn(app);
    ASSERT_EQ(app->lines.size(), 2u);
    // This copy of the pointer keeps the line alive after it leaves the menu, so its sinks can
    // still be checked at the end.
    const auto line = app->lines.back();
    EXPECT_EQ(line->caption(), QStringLiteral("Trapwise"));
    ASSERT_EQ(line->sinks.size(), 1u);
    // The clicks go to a second object, not to the one the environment connected.
    const auto& sink = line->sinks.begin()->second;
    EXPECT_NE(sink.get(), static_cast<vbext::MenuEventSink*>(addin.get()));
    EXPECT_NE(dynamic_cast<ErrLogEvents*>(sink.get()), nullptr);

    std::int16_t mode = 0;
    addin->DisconnectAddIn(mode);
    EXPECT_EQ(app->captions(), before);
    EXPECT_TRUE(line->sinks.empty());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ErrLogEventsTest, AClickOnTheLineShowsTheMainWindow) {
    makeStore();
    addin->ConnectAddIn(app);
    const auto& sink = app->lines.back()->sinks.begin()->second;
    sink->AfterClick();
    // QPointer turns null when the window is destroyed, which is how the test sees that closing
    // the window also deletes it.
    QPointer<FrmMain> window = module->opener.window();
    ASSERT_FALSE(window.isNull());
    // qWaitFor runs the event loop while it polls, so work that the click has queued gets its
    // turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isNull() && window->isVisible(); }));
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
    EXPECT_TRUE(boxes.shown.empty());
}

// Each case expects two boxes. The first names the cause; the second comes from a later step that
// finds no line to work with, hence the same text in both cases.
TEST_F(ErrLogEventsTest, FailedStepsAreEachReportedAndTheRestRuns) {
    struct Case {
        const char* name;
        bool failAdd;
        bool noApplication;
        QString firstText;
    };
    const Case cases[] = {
        {"addFails", true, false, QStringLiteral("Menu is full")},
        {"noApplication", false, true, QStringLiteral("Object variable or With block variable not set")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The boxes and the application serve both cases; without clearing, the second case would
        // count four boxes.
        boxes.shown.clear();
        app->failAdd = c.failAdd;
        auto object = std::make_shared<ErrLogEvents>(module);
        object->ConnectAddIn(c.noApplication ? nullptr : app);
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Possible Failure during OLE registration.") + c.firstText);
        EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Possible Failure during OLE registration.Object variable or "
                                                      "With block variable not set"));
        for (const auto& shown : boxes.shown) {
            EXPECT_EQ(shown.buttons, 0);
            EXPECT_EQ(shown.title, QStringLiteral("Trapwise"));
        }
        EXPECT_EQ(app->lines.size(), 1u);
        // Connected without a line: disconnecting fails at its first step.
        std::int16_t mode = 1;
        // Caught by hand because the error's code is checked as well as its type.
        try {
            object->DisconnectAddIn(mode);
            ADD_FAILURE() << "DisconnectAddIn did not fail";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), errc::ObjectVariableNotSet);
        }
        EXPECT_EQ(app->lines.size(), 1u);
    }
}

// Unlike a failure while connecting, this one reaches the caller and shows no box. The events are
// released before the line is removed, so the line stays and the menu still has two.
TEST_F(ErrLogEventsTest, DisconnectFailureGoesBackAndSkipsTheRemoval) {
    addin->ConnectAddIn(app);
    app->lines.back()->failDisconnect = true;
    std::int16_t mode = 0;
    EXPECT_THROW(addin->DisconnectAddIn(mode), Failure);
    EXPECT_EQ(app->lines.size(), 2u);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ErrLogEventsTest, RegisteredUnderItsProgIdWithMainAsStartUp) {
    ClassRegistry registry;
    registerTrapwise(registry, module);
    // Written in lower case on purpose: the lookup must not depend on the case of the ProgID.
    const AddInClass* entry = registry.find(QStringLiteral("trapwise.errlogevents"));
    ASSERT_NE(entry, nullptr);
    // The start-up entry has to have run Main, which shows in the VB.INI it leaves behind.
    entry->startup();
    EXPECT_TRUE(QFile::exists(windir() + QStringLiteral("/VB.INI")));
    const auto object = entry->create();
    ASSERT_NE(dynamic_cast<ErrLogEvents*>(object.get()), nullptr);
    object->ConnectAddIn(app);
    EXPECT_EQ(app->lines.back()->caption(), QStringLiteral("Trapwise"));
}

} // namespace
} // namespace tw::test
