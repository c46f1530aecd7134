/*
 * Types a number and the texts that carry it straight into the window, saves, and checks on each
 * engine whether the row is stored. An accepted number leaves one row and a closed window; a
 * refused one leaves an error box, an empty store and the window still open.
 */
#include "support/MainWindowTest.h"
#include "support/StoreOfKind.h"

#include <ostream>
#include <string>

namespace tw::test {
namespace {

struct NumberCase {
    const char* name;
    // Kept as text so that a number outside the range reaches the box just as typed.
    const char* typed;
    bool saved;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.typed;
}

class NumberBoxSaveTest : public MainWindowTest,
                          public ::testing::WithParamInterface<std::tuple<StoreKind, NumberCase>> {};

// The number box takes every 16-bit number, both ends included, and nothing beyond them.
TEST_P(NumberBoxSaveTest, TheNumberBoxSavesExactlyTheSixteenBitRange) {
    const auto& [kind, c] = GetParam();
    makeStore(kind);
    open();
    const QString number = QString::fromUtf8(c.typed);
    typeInto(line("txtCustFunctionName"), QStringLiteral("CalcTotal"));
    // Set without pressing Enter, so no number is handed out and the typed one stands.
    project()->lineEdit()->setText(QStringLiteral("Billing"));
    typeInto(line("txtCustErrNum"), number);
    typeInto(line("txtCustErrStmt"), QStringLiteral("On Error GoTo err_") + number);
    typeInto(line("txtCustErrHandler"), QStringLiteral("err_") + number + u':');
    typeInto(message(), QStringLiteral("Refer to Error number ") + number + u' ');
    typeInto(line("txtCustErrMB3"), QStringLiteral("Billing"));
    m_boxes.shown.clear();
    trigger("mnuSaveCopyExit");
    settle();
    if (c.saved) {
        // The streamed text is evaluated only on failure, when shown is not empty, so front() has
        // an element to return.
        EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.shown.front().text.toStdString();
        EXPECT_EQ(countRows(m_store, QStringLiteral("Billing"), number.toLongLong()), 1);
        EXPECT_EQ(countAllRows(m_store), 1);
        EXPECT_TRUE(window() == nullptr);
    } else {
        ASSERT_EQ(m_boxes.shown.size(), 1u);
        EXPECT_EQ(m_boxes.shown[0].text,
                  QStringLiteral("Refer to Error number 32759 The value %1 for field 'CustErrNum' is out of range: "
                                 "it must be a whole number from -32768 to 32767.")
                      .arg(number));
        EXPECT_EQ(countAllRows(m_store), 0);
        EXPECT_FALSE(window() == nullptr);
    }
}

// Each end is paired with its neighbour outside: -32768 is saved and -32769 refused, 32767 saved
// and 32768 refused.
INSTANTIATE_TEST_SUITE_P(
    Ends, NumberBoxSaveTest,
    ::testing::Combine(kBothStores,
                       ::testing::Values(NumberCase{"BelowTheBottom", "-32769", false},
                                         NumberCase{"Bottom", "-32768", true}, NumberCase{"Top", "32767", true},
                                         NumberCase{"AboveTheTop", "32768", false})),
    [](const auto& info) { return std::get<1>(info.param).name + onStore(std::get<0>(info.param)); });

} // namespace
} // namespace tw::test
