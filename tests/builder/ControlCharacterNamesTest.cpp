/*
 * Checks that line breaks and control characters cannot get through a typed text into generated
 * code or the store. The same rule is tested at three depths: the name check on its own, the
 * snippet builder with one spoiled field, and the save command of an open window. At each depth
 * the refusal has to show the character in escaped form, such as a backslash and an r for a
 * carriage return. Only the last group needs a store and a window.
 */
#include "core/CustErrRecord.h"
#include "core/HandlerSnippet.h"
#include "platform/Failure.h"
#include "store/NameRules.h"
#include "support/MainWindowTest.h"
#include "support/StoreRows.h"

#include <QComboBox>
#include <QLineEdit>

namespace tw::test {
namespace {

// The text is UTF-8. The last field is the escaped form looked for inside the refusal; it is read
// only when the name is refused, so allowed names leave it empty.
struct NameCase {
    const char* name;
    const char* text;
    bool allowed;
    const char* shown;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class NameRuleTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameRuleTest, RefusesLineBreaksAndControlCharactersAndShowsThemEscaped) {
    const QString name = QString::fromUtf8(GetParam().text);
    EXPECT_EQ(isAllowedName(name), GetParam().allowed);
    const auto refusal = nameRefusal(QStringLiteral("project"), name);
    // The two functions have to agree: a refusal text exists exactly when the name is not allowed.
    ASSERT_EQ(refusal.has_value(), !GetParam().allowed);
    if (refusal) {
        EXPECT_TRUE(refusal->contains(QString::fromUtf8(GetParam().shown))) << refusal->toStdString();
        // The message must not carry the character it complains about, so the escape has to
        // replace it and not just stand beside it.
        EXPECT_FALSE(std::any_of(refusal->cbegin(), refusal->cend(), isRefusedInName));
    }
}

// Beyond the ASCII controls the list covers U+0085, U+2028 and U+2029, written as their UTF-8
// bytes. The names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, NameRuleTest,
    ::testing::Values(NameCase{"Plain", "Payroll", true, ""}, NameCase{"Blank", "Pay roll", true, ""},
                      NameCase{"Accented", "\xc3\x89mile", true, ""}, NameCase{"Quote", "Pay\"roll", true, ""},
                      NameCase{"CarriageReturn", "Pay\rKill CurDir\r", false, "Pay\\rKill CurDir\\r"},
                      NameCase{"LineFeed", "Pay\nroll", false, "Pay\\nroll"},
                      NameCase{"Tab", "Pay\troll", false, "Pay\\troll"},
                      NameCase{"Escape", "Pay\x1b[2J", false, "Pay\\u001b[2J"},
                      NameCase{"Delete", "Pay\x7f", false, "Pay\\u007f"},
                      NameCase{"NextLine", "Pay\xc2\x85", false, "Pay\\u0085"},
                      NameCase{"LineSeparator", "Pay\xe2\x80\xa8", false, "Pay\\u2028"},
                      NameCase{"ParagraphSeparator", "Pay\xe2\x80\xa9", false, "Pay\\u2029"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SnippetCase {
    const char* name;
    // A member pointer selects the field to spoil, so one test body serves all four fields.
    QString CustErrRecord::*field;
};

void PrintTo(const SnippetCase& c, std::ostream* os) {
    *os << c.name;
}

class SnippetRefusalTest : public ::testing::TestWithParam<SnippetCase> {};

TEST_P(SnippetRefusalTest, AControlCharacterInACodeTextMakesNoHandler) {
    CustErrRecord r = sampleRecord(QStringLiteral("Pay"), 32767);
    // The unspoiled record has to build first; otherwise the failure below could come from
    // something other than the added text.
    ASSERT_NO_THROW(BuildHandlerSnippet(r));
    r.*GetParam().field += QStringLiteral("\rKill CurDir & Chr$(92) & Chr$(42)\r");
    const QString failure = failureOf([&] { BuildHandlerSnippet(r); });
    EXPECT_TRUE(failure.contains(QStringLiteral("\\rKill CurDir"))) << failure.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fields, SnippetRefusalTest,
                         ::testing::Values(SnippetCase{"Statement", &CustErrRecord::CustErrStmt},
                                           SnippetCase{"Label", &CustErrRecord::CustErrHandler},
                                           SnippetCase{"Message", &CustErrRecord::CustErrMB1},
                                           SnippetCase{"Title", &CustErrRecord::CustErrMB3}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BoxCase {
    const char* name;
    const char* box;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveRefusesNameTest : public MainWindowTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(SaveRefusesNameTest, SaysWhyKeepsTheWindowAndWritesNothing) {
    makeStore();
    open();
    // The boxes get ordinary texts first, so that the single message expected below comes from the
    // spoiled name.
    typeInto(line("txtCustFunctionName"), QStringLiteral("CalcTotal"));
    typeInto(project(), QStringLiteral("Pay"));
    typeInto(line("txtCustErrNum"), QStringLiteral("32767"));
    typeInto(line("txtCustErrStmt"), QStringLiteral("On Error GoTo err_32767"));
    typeInto(line("txtCustErrHandler"), QStringLiteral("err_32767:"));
    typeInto(message(), QStringLiteral("Refer to Error number 32767 "));
    typeInto(line("txtCustErrMB3"), QStringLiteral("Pay"));
    QWidget* target = window()->findChild<QWidget*>(QLatin1String(GetParam().box));
    // The project box is a combo box that keeps its text in an inner line edit, while the
    // procedure box is a line edit itself. The outer widget is kept as well, because the focus is
    // compared with it later.
    QLineEdit* edit = qobject_cast<QComboBox*>(target) ? qobject_cast<QComboBox*>(target)->lineEdit()
                                                       : qobject_cast<QLineEdit*>(target);
    // The carriage returns are set as text, since a Return key would act as Enter.
    edit->setText(edit->text() + QStringLiteral("\rKill CurDir\r"));
    // A known clipboard text makes an unwanted copy visible at the end.
    setClipboardText(QStringLiteral("before"));
    m_boxes.shown.clear();
    trigger("mnuSaveCopyExit");
    settle();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_TRUE(m_boxes.shown[0].text.contains(QStringLiteral("\\rKill CurDir\\r")))
        << m_boxes.shown[0].text.toStdString();
    EXPECT_EQ(m_boxes.shown[0].buttons, 16);
    EXPECT_FALSE(window() == nullptr) << "the window stays open";
    EXPECT_EQ(focused(), target);
    EXPECT_EQ(countAllRows(m_store), 0);
    EXPECT_EQ(clipboardText(), QStringLiteral("before"));
}

INSTANTIATE_TEST_SUITE_P(Boxes, SaveRefusesNameTest,
                         ::testing::Values(BoxCase{"Procedure", "txtCustFunctionName"},
                                           BoxCase{"Project", "cmbProject"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::test
