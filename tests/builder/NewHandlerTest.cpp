/*
 * Acts as a user who starts a new error handler in the main window, then checks the text boxes,
 * options, record, clipboard and store that result. A case prepares the store, opens the window
 * and calls startHandler, whose Enter in the project box triggers the work under test. The number
 * handed out follows from the rows already stored for that project, so those rows are inserted
 * before Enter. m_boxes.shown collects the message boxes that a case must or must not cause.
 */
#include "support/CaseNames.h"
#include "support/MainWindowTest.h"
#include "support/StoreOfKind.h"

#include <QFile>
#include <QTest>

namespace tw::test {
namespace {

// Snippet lines are parted by a lone carriage return, with no line feed, both in the expected
// texts and where the clipboard is split.
const QChar CR(13);

class NewHandlerTest : public MainWindowTest {
protected:
    // The user's way to a new handler: procedure name, project, Enter in the project box.
    void startHandler(const QString& projectName, const QString& procedure = QStringLiteral("CalcTotal")) {
        typeInto(line("txtCustFunctionName"), procedure);
        typeInto(project(), projectName);
        project()->lineEdit()->setText(projectName); // whatever the type-ahead made of it
        pressKey(project(), Qt::Key_Return);
        // Enter also queues a Tab that moves the focus, so pending events have to run before a
        // case looks at the window.
        settle();
    }
};

/// The cases that read the store, run on each engine.
class NewHandlerOnStoreTest : public NewHandlerTest, public ::testing::WithParamInterface<StoreKind> {};

TEST_P(NewHandlerOnStoreTest, WorkedExampleFillsWindowRecordAndClipboard) {
    makeStore(GetParam());
    open();
    // Options away from the defaults, so the reset is visible.
    clickOption(2);
    clickOption(15);
    startHandler(QStringLiteral("Billing"));

    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32767"));
    EXPECT_EQ(boxText("txtCustErrStmt"), QStringLiteral("On Error GoTo err_32767"));
    EXPECT_EQ(boxText("txtCustErrHandler"), QStringLiteral("err_32767:"));
    EXPECT_EQ(boxText("txtCustErrMB1"), QStringLiteral("Refer to Error number 32767 "));
    EXPECT_EQ(boxText("txtCustErrMB3"), QStringLiteral("Billing"));
    EXPECT_EQ(boxText("txtCustErrMB2"), QStringLiteral("0"));
    for (const auto& [frame, selected] : {std::pair{4, 14}, {5, 16}, {1, 1}, {2, 21}, {3, 11}, {6, 20}}) {
        EXPECT_EQ(selectedOption(frame), selected) << "Frame" << frame;
    }
    // The two separators in a row make the blank second line. The space before the closing quote
    // belongs to the message text, and nothing follows the last line.
    const QString expected = QStringLiteral("On Error GoTo err_32767") + CR + CR + QStringLiteral("err_32767:") + CR +
                             QStringLiteral("\tMsgBox \"Refer to Error number 32767 \" & Error$ , 0,\"Billing\"") + CR +
                             QStringLiteral("Exit Function");
    EXPECT_EQ(clipboardText(), expected);
    EXPECT_EQ(m_state.HandlerSnippet, expected);
    EXPECT_EQ(record().CustErrNum.toText(), QStringLiteral("32767"));
    EXPECT_EQ(record().CustErrEDS, 1);
    EXPECT_EQ(record().CustErrEF, 1);
    EXPECT_EQ(record().CustFunctionName, QStringLiteral("CalcTotal"));
    EXPECT_EQ(record().Project.toText(), QStringLiteral("Billing"));
    // Focus went to the message box, and the queued Tab took it on to the button group.
    EXPECT_EQ(focused(), option(1));
}

// The clicks are made in order once the handler is filled in; line4 and line5 are the last two of
// the snippet's five lines. line5 also names the test, so it must differ between variants.
struct SaveVariant {
    std::vector<int> clicks;
    const char* line4;
    const char* line5;
};

void PrintTo(const SaveVariant& v, std::ostream* os) {
    *os << v.line5;
}

class SaveVariants : public NewHandlerTest, public ::testing::WithParamInterface<SaveVariant> {};

TEST_P(SaveVariants, SavedTextFollowsTheChosenOptions) {
    makeStore();
    open();
    startHandler(QStringLiteral("Billing"));
    // Clicked after startHandler, because Enter puts the options back to their defaults and would
    // undo earlier choices.
    for (const int n : GetParam().clicks) {
        clickOption(n);
    }
    trigger("mnuSaveCopyExit");
    settle();
    EXPECT_TRUE(m_boxes.shown.empty());
    const QStringList lines = clipboardText().split(CR);
    // split keeps the empty second line, so a complete snippet gives exactly five entries. The
    // indexing below relies on this check stopping the test.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("On Error GoTo err_32767"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("err_32767:"));
    EXPECT_EQ(lines[3], QString::fromUtf8(GetParam().line4));
    EXPECT_EQ(lines[4], QString::fromUtf8(GetParam().line5));
    EXPECT_TRUE(window() == nullptr) << "the window closes after a save";
    EXPECT_EQ(countRows(m_store, QStringLiteral("Billing"), 32767), 1);
}

// Options 5 and 9 add 4 and 48 to the button value, hence 52; with no clicks it stays 0. Option 15
// drops " & Error$ ", and 17 or 18 replaces the closing Exit Function.
INSTANTIATE_TEST_SUITE_P(
    WorkedExample, SaveVariants,
    ::testing::Values(
        SaveVariant{{15, 5, 9, 17}, "\tMsgBox \"Refer to Error number 32767 \", 52,\"Billing\"", "Exit Sub"},
        SaveVariant{{15, 5, 9, 18}, "\tMsgBox \"Refer to Error number 32767 \", 52,\"Billing\"", "Resume Next"},
        SaveVariant{{}, "\tMsgBox \"Refer to Error number 32767 \" & Error$ , 0,\"Billing\"", "Exit Function"}),
    [](const auto& info) { return caseName(info.param.line5); });

struct Numbering {
    const char* name;
    std::vector<std::pair<const char*, std::int64_t>> stored;
    const char* project;
    std::int64_t expected;
    friend void PrintTo(const Numbering& c, std::ostream* os) { *os << c.name; }
};

class NumberingTest : public NewHandlerTest, public ::testing::WithParamInterface<std::tuple<StoreKind, Numbering>> {};

// The rule is the project's lowest stored number minus one, or 32767 if it has no row. Gaps are
// not filled: 32767, 32766 and 32760 give 32759, not 32765.
TEST_P(NumberingTest, NextNumberIsOneBelowTheProjectsLowest) {
    const auto& [kind, numbering] = GetParam();
    makeStore(kind);
    for (const auto& [p, n] : numbering.stored) {
        insertRow(m_store, sampleRecord(QString::fromUtf8(p), n));
    }
    open();
    startHandler(QString::fromUtf8(numbering.project));
    const QString digits = QString::number(numbering.expected);
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(boxText("txtCustErrNum"), digits);
    EXPECT_EQ(boxText("txtCustErrStmt"), QStringLiteral("On Error GoTo err_") + digits);
    EXPECT_EQ(boxText("txtCustErrHandler"), QStringLiteral("err_") + digits + u':');
    EXPECT_EQ(boxText("txtCustErrMB1"), QStringLiteral("Refer to Error number ") + digits + u' ');
}

// Zero and negative numbers count like others, down to -32768. BILLING and billing are one
// project, so 32766 is the lowest and 32765 comes next. In the quotes case only the exact name may
// match: letting O'Brien's 32000 in would give 31999 in place of 32766.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberingTest,
    ::testing::Combine(
        kBothStores,
        ::testing::Values(
            Numbering{"NoRows", {}, "Billing", 32767}, Numbering{"AfterTop", {{"Billing", 32767}}, "Billing", 32766},
            Numbering{"GapsStay", {{"Billing", 32767}, {"Billing", 32766}, {"Billing", 32760}}, "Billing", 32759},
            Numbering{"OtherProjectsPlayNoPart", {{"Payroll", 32767}, {"Payroll", 100}}, "Billing", 32767},
            Numbering{"CaseIgnored", {{"BILLING", 32767}, {"billing", 32766}}, "Billing", 32765},
            Numbering{"OneGivesZero", {{"Billing", 1}}, "Billing", 0},
            Numbering{"ZeroGivesMinusOne", {{"Billing", 0}}, "Billing", -1},
            Numbering{"LastNumberIsGiven", {{"Billing", 32767}, {"Billing", -32767}}, "Billing", -32768},
            Numbering{
                "QuotesAreLiteral", {{"O'Brien \"x\" *%_", 32767}, {"O'Brien", 32000}}, "O'Brien \"x\" *%_", 32766})),
    [](const auto& info) { return std::string(std::get<1>(info.param).name) + onStore(std::get<0>(info.param)); });

// A number is not reserved by being shown; the lowest stored one is still 32767 at the second
// Enter, so 32766 comes again. That Enter also resets the option clicked in between.
TEST_P(NewHandlerOnStoreTest, EnterTwiceWithoutSavingGivesTheSameNumber) {
    makeStore(GetParam());
    insertRows(m_store, QStringLiteral("Billing"), {32767});
    open();
    startHandler(QStringLiteral("Billing"));
    clickOption(3);
    project()->setFocus();
    pressKey(project(), Qt::Key_Return);
    settle();
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32766"));
    EXPECT_EQ(selectedOption(1), 1);
    EXPECT_EQ(boxText("txtCustErrMB2"), QStringLiteral("0"));
}

// One below -32768 would be -32769, which a signed 16-bit number cannot hold, so the start is
// refused and the window stays as it was.
TEST_P(NewHandlerOnStoreTest, AProjectHoldingTheLowestNumberIsToldSoAndNothingIsFilled) {
    makeStore(GetParam());
    insertRows(m_store, QStringLiteral("Billing"), {32767, -32768});
    open();
    // This option and the clipboard text serve as marks: a start that went ahead would select
    // option 16 and overwrite the text.
    clickOption(17);
    setClipboardText(QStringLiteral("before"));
    m_boxes.shown.clear();
    startHandler(QStringLiteral("Billing"));
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text,
              QStringLiteral("Project \"Billing\" has no error number left below its lowest one, "
                             "-32768. Nothing has been filled in."));
    EXPECT_EQ(m_boxes.shown[0].buttons, 48);
    EXPECT_EQ(m_boxes.shown[0].title, QStringLiteral("Trapwise"));
    for (const char* name :
         {"txtCustErrNum", "txtCustErrStmt", "txtCustErrHandler", "txtCustErrMB1", "txtCustErrMB3"}) {
        EXPECT_EQ(boxText(name), QString()) << name;
    }
    EXPECT_EQ(selectedOption(5), 17);
    EXPECT_EQ(clipboardText(), QStringLiteral("before"));
    EXPECT_TRUE(m_state.HandlerSnippet.isEmpty());
    EXPECT_FALSE(record().CustErrNum.toText() == QStringLiteral("-32769"));
}

// Nothing is typed into the project box. An empty project has no rows here, so it gets 32767, and
// the fourth snippet line ends in an empty title.
TEST_P(NewHandlerOnStoreTest, EmptyProjectGivesTopNumberAndEmptyTitle) {
    makeStore(GetParam());
    open();
    typeInto(line("txtCustFunctionName"), QStringLiteral("Main"));
    project()->setFocus();
    pressKey(project(), Qt::Key_Return);
    settle();
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32767"));
    EXPECT_TRUE(clipboardText().split(CR).at(3).endsWith(QStringLiteral(",\"\"")));
}

/// A store the lowest number cannot be read from.
struct UnreadableStoreCase {
    const char* name;
    const char* storeBytes; // what lies under the store's name; nullptr for no file
    friend void PrintTo(const UnreadableStoreCase& c, std::ostream* os) { *os << c.name; }
};

const UnreadableStoreCase kUnreadableStoreCases[] = {
    {"NoStoreInTheFolder", nullptr},
    {"AFileThatIsNoStore", "not a database"},
};

class UnreadableStoreTest : public NewHandlerTest, public ::testing::WithParamInterface<UnreadableStoreCase> {};

// A failed read must not be taken for a project without rows, or 32767 would be handed out as if
// it were free.
TEST_P(UnreadableStoreTest, NoNumberIsHandedOutAndOneBoxSaysWhy) {
    if (GetParam().storeBytes) {
        QFile file(dir() + QStringLiteral("/Tallowin.mdb"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes at the end of this block, so the bytes are written out before the
        // window opens.
        file.write(GetParam().storeBytes);
    }
    open();
    setClipboardText(QStringLiteral("before"));
    m_boxes.shown.clear();
    startHandler(QStringLiteral("Billing"));

    ASSERT_EQ(m_boxes.shown.size(), 1u);
    const auto& box = m_boxes.shown[0];
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Refer to Error number 32761 "))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("Tallowin.mdb"))) << box.text.toStdString();
    EXPECT_EQ(box.buttons, 0);
    EXPECT_EQ(box.title, QStringLiteral("VB32Trapwise"));
    for (const char* name : {"txtCustErrNum", "txtCustErrStmt", "txtCustErrHandler", "txtCustErrMB1"}) {
        EXPECT_EQ(boxText(name), QString()) << name;
    }
    EXPECT_EQ(clipboardText(), QStringLiteral("before"));
    EXPECT_TRUE(m_state.HandlerSnippet.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stores, UnreadableStoreTest, ::testing::ValuesIn(kUnreadableStoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers all the NewHandlerOnStoreTest cases above, which GoogleTest would otherwise report as
// never instantiated.
INSTANTIATE_TEST_SUITE_P(Engines, NewHandlerOnStoreTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test
