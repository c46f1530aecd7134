// The commands' promises about a failing step, tried at every step: StartNewHandler reports each
// failing step and goes on with the next; LoadErrorRecord reports and ends, keeping what it did.
#include "builder/LoadRecord.h"
#include "builder/NewHandler.h"
#include "core/HandlerSnippet.h"
#include "support/FakeFormView.h"
#include "support/FakeSeams.h"
#include "support/StoreRows.h"
#include "support/TempDirTest.h"
#include "ui/DataSource.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tw::test {
namespace {

// Gives the box part of the log entries, so these strings have to agree with the ones in the
// expected call lists below. The final return is reached only by a value that has no case here.
const char* boxName(Box box) {
    switch (box) {
    case Box::txtCustFunctionName:
        return "txtCustFunctionName";
    case Box::txtCustErrNum:
        return "txtCustErrNum";
    case Box::txtCustErrStmt:
        return "txtCustErrStmt";
    case Box::txtCustErrHandler:
        return "txtCustErrHandler";
    case Box::txtCustErrMB1:
        return "txtCustErrMB1";
    case Box::txtCustErrMB2:
        return "txtCustErrMB2";
    case Box::txtCustErrMB3:
        return "txtCustErrMB3";
    }
    return "?";
}

/// Logs every call the command makes on the window and the clipboard, and fails the one whose
/// position in the log is failAt (0-based; -1 fails none).
struct CallLog {
    std::vector<std::string> calls;
    // Has to be set before the command runs. As the position compared is 0 or more once a call is
    // logged, -1 never matches.
    int failAt = -1;

    // The entry is added before the throw, so the failing call is itself in the log. With failAt 3
    // the fourth call throws, and its message ends with that call's name, which lets a test tell
    // from the box which step was reported.
    void call(std::string name) {
        calls.push_back(std::move(name));
        if (static_cast<int>(calls.size()) - 1 == failAt) {
            throw RuntimeError(5, QStringLiteral("Injected failure at ") + QString::fromStdString(calls.back()));
        }
    }
};

// Each override logs first and forwards to the fake afterwards. A call chosen to fail therefore
// throws before the fake changes, and the box or option keeps its earlier state, which the tests
// rely on to tell written from unwritten.
class FailingView : public FakeFormView {
public:
    explicit FailingView(CallLog& log) : m_log(log) {}
    // Can log although it is const, because m_log is a reference to an object outside the view.
    QString text(Box box) const override {
        m_log.call(std::string("text_") + boxName(box));
        return FakeFormView::text(box);
    }
    void setText(Box box, const QString& t) override {
        m_log.call(std::string("setText_") + boxName(box));
        FakeFormView::setText(box, t);
    }
    void selectOption(int n) override {
        m_log.call("selectOption_" + std::to_string(n));
        FakeFormView::selectOption(n);
    }
    void setProjectText(const QString& t) override {
        m_log.call("setProjectText");
        FakeFormView::setProjectText(t);
    }
    // Logs without forwarding; the tests need only its place in the order.
    void showRecordList() override { m_log.call("showRecordList"); }
    void setFocus(FocusTarget target) override {
        m_log.call("setFocus");
        FakeFormView::setFocus(target);
    }

private:
    CallLog& m_log;
};

// Shares the view's log, so window and clipboard calls are numbered in one sequence and a single
// failAt can pick either.
class FailingClipboard : public MemoryClipboard {
public:
    explicit FailingClipboard(CallLog& log) : m_log(log) {}
    void Clear() override {
        m_log.call("clipboard_Clear");
        MemoryClipboard::Clear();
    }
    void SetText(const QString& t) override {
        m_log.call("clipboard_SetText");
        MemoryClipboard::SetText(t);
    }

private:
    CallLog& m_log;
};

/// A context over a store holding Billing's 32767 and a stored handler 32766, with every box of the
/// window holding "old <box>".
class StepFailureTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        m_state.store.DatabasePath = makeStore();
        m_d1.setDatabaseName(m_state.store.DatabasePath);
        insertRows(m_state.store.DatabasePath, QStringLiteral("Billing"), {32767});
        for (const Box b : {Box::txtCustFunctionName, Box::txtCustErrNum, Box::txtCustErrStmt, Box::txtCustErrHandler,
                            Box::txtCustErrMB1, Box::txtCustErrMB2, Box::txtCustErrMB3}) {
            // Written straight into the fake's map. Going through setText would log calls and
            // shift every position that failAt counts.
            m_view.texts[b] = QStringLiteral("old ") + QString::fromLatin1(boxName(b));
        }
        m_view.project = QStringLiteral("Billing");
        // Project and function name are what the command starts from; the other fields stay fresh,
        // so a value found in them later was put there by the command.
        m_state.CustErrRecord.Project = Variant(QStringLiteral("Billing"));
        m_state.CustErrRecord.CustFunctionName = QStringLiteral("CalcTotal");
    }
    // Gives the texts alone, so one comparison with a vector checks both how many boxes were shown
    // and what they said.
    std::vector<QString> shownTexts() const {
        std::vector<QString> texts;
        for (const auto& box : m_boxes.shown) {
            texts.push_back(box.text);
        }
        return texts;
    }

    // The order of these members matters: they are built from top to bottom, m_view and
    // m_clipboard keep a reference to m_log, and m_ctx is handed all the others, so it comes last.
    ModuleState m_state;
    CallLog m_log;
    FailingView m_view{m_log};
    FailingClipboard m_clipboard{m_log};
    ScriptedBoxes m_boxes;
    DataSource m_d1{QStringLiteral("Data1")}, m_d2{QStringLiteral("Data2")}, m_d3{QStringLiteral("Data3")};
    DataSources m_data{m_d1, m_d2, m_d3};
    HandlerContext m_ctx{m_state, m_view, m_data, m_boxes, m_clipboard};
};

// Counts from 1 for the reader while the index counts from 0: index 0 of the first list gives
// Step1_showRecordList. The number also keeps the test names unique, as GoogleTest demands, should
// a call ever appear twice in a list.
std::string stepName(const std::vector<std::string>& calls, int index) {
    return "Step" + std::to_string(index + 1) + "_" + calls[static_cast<std::size_t>(index)];
}

// Both the expected order and the source of the failure cases: an entry's position is the failAt
// value that makes it fail. Four boxes are written and then read back into the record; the number
// box is written but not read back. A step added to StartNewHandler needs its entry here at the
// right place.
const std::vector<std::string> kStartNewHandlerCalls = {
    "showRecordList",
    "setText_txtCustErrNum",
    "setText_txtCustErrStmt",
    "text_txtCustErrStmt",
    "setText_txtCustErrHandler",
    "text_txtCustErrHandler",
    "setText_txtCustErrMB1",
    "text_txtCustErrMB1",
    "setText_txtCustErrMB3",
    "text_txtCustErrMB3",
    "selectOption_14",
    "selectOption_16",
    "selectOption_1",
    "selectOption_21",
    "selectOption_11",
    "selectOption_20",
    "setText_txtCustErrMB2",
    "clipboard_Clear",
    "clipboard_SetText",
    "setFocus",
};

class StartNewHandlerStepFailure : public StepFailureTest, public ::testing::WithParamInterface<int> {};

// Confirms the list itself, on which the failure cases lean. Billing already has 32767, so the new
// handler takes the next number down, 32766.
TEST_F(StepFailureTest, StartNewHandlerWithoutFailuresMakesEveryCallOnce) {
    StartNewHandler(m_ctx);
    EXPECT_EQ(m_log.calls, kStartNewHandlerCalls);
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(m_clipboard.text, m_state.HandlerSnippet);
    EXPECT_TRUE(m_state.HandlerSnippet.startsWith(QStringLiteral("On Error GoTo err_32766")));
}

// Runs once for each entry of the list with that one call failing. One message must appear, and
// the log must still equal the whole list, so a failed write does not even skip the reading back
// of the same box.
TEST_P(StartNewHandlerStepFailure, ReportsTheFailingStepAndRunsEveryOther) {
    const int n = GetParam();
    const std::string failing = kStartNewHandlerCalls[static_cast<std::size_t>(n)];
    m_log.failAt = n;
    StartNewHandler(m_ctx);

    EXPECT_EQ(m_log.calls, kStartNewHandlerCalls) << "every step runs";
    // The style box is written by ComputeMsgBoxValue, which reports under its own number.
    const QString number = failing == "setText_txtCustErrMB2" ? QStringLiteral("32757") : QStringLiteral("32761");
    EXPECT_EQ(shownTexts(),
              std::vector<QString>{QStringLiteral("Refer to Error number ") + number +
                                   QStringLiteral(" Injected failure at ") + QString::fromStdString(failing)});
    const CustErrRecord& r = m_state.CustErrRecord;
    // Holds even when writing txtCustErrNum fails, since the record does not get its number from
    // the box.
    EXPECT_EQ(r.CustErrNum.toInteger(), 32766);
    // What a box holds is what the record takes, unless reading it back failed.
    const std::pair<Box, const QString*> readBack[] = {{Box::txtCustErrStmt, &r.CustErrStmt},
                                                       {Box::txtCustErrHandler, &r.CustErrHandler},
                                                       {Box::txtCustErrMB1, &r.CustErrMB1},
                                                       {Box::txtCustErrMB3, &r.CustErrMB3}};
    // With n = 2 the statement is not written, so the box still holds its old text and the record
    // takes that text. With n = 3 the box has the new statement, but the read fails and the field
    // stays empty.
    for (const auto& [box, field] : readBack) {
        // A failed read leaves the field as it was: empty in this fresh record.
        const bool readFailed = failing == std::string("text_") + boxName(box);
        EXPECT_EQ(*field, readFailed ? QString() : m_view.texts[box]) << boxName(box);
    }
    // The snippet is built from whatever the record ended up with, including an old or empty text
    // left by a failed step.
    EXPECT_EQ(m_state.HandlerSnippet, BuildHandlerSnippet(r));
    // Only a failed SetText leaves the clipboard empty. When Clear fails, SetText still runs and
    // puts the snippet there.
    EXPECT_EQ(m_clipboard.text, failing == "clipboard_SetText" ? QString() : m_state.HandlerSnippet);
    // The option values reach the record even when the call that selects the button fails.
    EXPECT_EQ(r.CustErrEDS, 1);
    EXPECT_EQ(r.CustErrEF, 1);
    EXPECT_EQ(r.CustErrMB2, 0);
}

// The upper end of Range is exclusive, so the 20 entries give the indexes 0 to 19, and the cases
// grow with the list.
INSTANTIATE_TEST_SUITE_P(EveryStep, StartNewHandlerStepFailure,
                         ::testing::Range(0, static_cast<int>(kStartNewHandlerCalls.size())),
                         [](const auto& info) { return stepName(kStartNewHandlerCalls, info.param); });

// The stored handler 32766 has a value away from the default in every group, so each group's
// button is told apart.
const std::vector<std::string> kLoadErrorRecordCalls = {
    "setText_txtCustFunctionName",
    "setProjectText",
    "setText_txtCustErrNum",
    "setText_txtCustErrStmt",
    "setText_txtCustErrHandler",
    "setText_txtCustErrMB1",
    "setText_txtCustErrMB3",
    "selectOption_15",
    "selectOption_17",
    "selectOption_5",
    "selectOption_9",
    "selectOption_12",
    "selectOption_19",
    "setText_txtCustErrMB2",
};

/// As StepFailureTest, and the record names the stored handler 32766.
class LoadStepFailureTest : public StepFailureTest {
protected:
    void SetUp() override {
        StepFailureTest::SetUp();
        // The options are changed before the insert so that the stored row carries them. The name
        // PostInvoice differs from the CalcTotal already in the record, which makes a loaded row
        // recognisable.
        CustErrRecord stored = sampleRecord(QStringLiteral("Billing"), 32766, QStringLiteral("PostInvoice"));
        setOtherOptions(stored);
        insertRow(m_state.store.DatabasePath, stored);
        // Added after the base SetUp has set the project. Billing and 32766 together now name the
        // row to load.
        m_state.CustErrRecord.CustErrNum = Variant(std::int64_t{32766});
    }
};

class LoadErrorRecordStepFailure : public LoadStepFailureTest, public ::testing::WithParamInterface<int> {};

TEST_F(LoadStepFailureTest, LoadErrorRecordWithoutFailuresMakesEveryCallOnce) {
    LoadErrorRecord(m_ctx);
    EXPECT_EQ(m_log.calls, kLoadErrorRecordCalls);
    EXPECT_TRUE(m_boxes.shown.empty());
}

// The opposite promise to StartNewHandler's: the first failure ends the command, with one message
// and no undoing of what was already written.
TEST_P(LoadErrorRecordStepFailure, ReportsTheFailingStepAndEndsKeepingWhatWasDone) {
    const int n = GetParam();
    m_log.failAt = n;
    LoadErrorRecord(m_ctx);

    // The + 1 takes in the failing call, which is logged before it throws. For n = 0 the list is
    // that one entry.
    const std::vector<std::string> done(kLoadErrorRecordCalls.begin(), kLoadErrorRecordCalls.begin() + n + 1);
    EXPECT_EQ(m_log.calls, done) << "nothing after the failing step happens";
    EXPECT_EQ(shownTexts(), std::vector<QString>{QStringLiteral("Refer to Error number 32762 Injected failure at ") +
                                                 QString::fromStdString(done.back())});
    // The row was read whole before the window was first written.
    const CustErrRecord& r = m_state.CustErrRecord;
    // These hold for every n, even when the very first write fails. The sum is 4404, and it is in
    // the record although its box is the last to be written.
    EXPECT_EQ(r.CustFunctionName, QStringLiteral("PostInvoice"));
    EXPECT_EQ(r.CustErrEF, 2);
    EXPECT_EQ(r.MB22, 48);
    EXPECT_EQ(r.CustErrMB2, 4 + 48 + 256 + 4096);
    // Boxes written before the failure show the row; the failing one and those after keep their text.
    for (std::size_t i = 0; i < kLoadErrorRecordCalls.size(); ++i) {
        for (const Box box : {Box::txtCustFunctionName, Box::txtCustErrNum, Box::txtCustErrStmt, Box::txtCustErrHandler,
                              Box::txtCustErrMB1, Box::txtCustErrMB3, Box::txtCustErrMB2}) {
            if (kLoadErrorRecordCalls[i] == std::string("setText_") + boxName(box)) {
                // Strictly less than n, because call n is logged but never reaches the fake. With
                // n = 3 the name and number boxes show the row and the statement box still has its
                // old text. The setProjectText entry matches no box here, and the project was
                // Billing from the start.
                const bool written = static_cast<int>(i) < n;
                EXPECT_EQ(m_view.texts[box] != QStringLiteral("old ") + QString::fromLatin1(boxName(box)), written)
                    << boxName(box) << " holds " << m_view.texts[box].toStdString();
            }
        }
    }
    // Goes through every option, so one selected by mistake is caught as well as one missing. With
    // n = 8 only option 15, at position 7, is selected; option 17 is the failing call, and options
    // absent from the list must stay off.
    for (int option = 1; option <= kOptionCount; ++option) {
        const auto at = std::find(kLoadErrorRecordCalls.begin(), kLoadErrorRecordCalls.end(),
                                  "selectOption_" + std::to_string(option));
        const bool selected = at != kLoadErrorRecordCalls.end() && at - kLoadErrorRecordCalls.begin() < n;
        EXPECT_EQ(m_view.isOptionSelected(option), selected) << "Option" << option;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStep, LoadErrorRecordStepFailure,
                         ::testing::Range(0, static_cast<int>(kLoadErrorRecordCalls.size())),
                         [](const auto& info) { return stepName(kLoadErrorRecordCalls, info.param); });

} // namespace
} // namespace tw::test
