/*
 * Checks how the register is split into one HTML page per project plus an index. The first part
 * feeds project names to PageFileNames and compares the file names it gives. The second inserts
 * rows, lets writeHtmlPages send its pages to MemoryPages, a sink that keeps them in a map by file
 * name, and looks for fragments in the index and the project pages. The sink holds one open page
 * at a time, so each open needs its close before the next one, and a page appears in the map only
 * once it is closed.
 */
#include "platform/Engine.h"
#include "register/PageFileNames.h"
#include "register/RegisterDocuments.h"
#include "register/RegisterRows.h"
#include "support/OpenStoreTest.h"

#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

namespace tw::test {
namespace {

// The two lists run in parallel: files[i] is the name expected for projects[i], taken in that
// order.
struct NamesCase {
    const char* name;
    std::vector<const char*> projects;
    std::vector<const char*> files;
};

void PrintTo(const NamesCase& c, std::ostream* os) {
    *os << c.name;
}

class PageFileNamesTest : public ::testing::TestWithParam<NamesCase> {};

TEST_P(PageFileNamesTest, EachProjectGetsAFileNameOfTheFixedAlphabetThatNoOtherHas) {
    // One object serves the whole case, because it must remember the names already given in order
    // to number a clash.
    reg::PageFileNames names;
    std::vector<QString> given;
    for (const char* project : GetParam().projects) {
        given.push_back(names.take(project));
    }
    // Guards the loop below, which uses one index for both lists.
    ASSERT_EQ(given.size(), GetParam().files.size());
    // The stem has at most 48 characters and does not start with a dash; a clash number such as _2
    // comes on top of that, before .html.
    const QRegularExpression safe(QStringLiteral("^[a-z0-9_][a-z0-9_-]{0,47}(_[0-9]+)?\\.html$"));
    for (std::size_t i = 0; i < given.size(); ++i) {
        EXPECT_EQ(given[i], QString::fromLatin1(GetParam().files[i]));
        EXPECT_TRUE(safe.match(given[i]).hasMatch()) << given[i].toStdString();
    }
}

// Order matters where names clash: Pay Roll comes first and keeps pay_roll.html, and the two after
// it get _2 and _3. Index gets index_2.html even as the only project, since index.html belongs to
// the index page. The long name is cut after 48 characters, in the middle of a word. The non-ASCII
// literal is in two pieces because the b after \x9c would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Names, PageFileNamesTest,
    ::testing::Values(NamesCase{"Plain", {"Billing"}, {"billing.html"}},
                      NamesCase{"SignsBecomeOneUnderscore", {"Pay Roll & Co."}, {"pay_roll_co.html"}},
                      NamesCase{"APathIsNoPath", {"../../etc/passwd"}, {"etc_passwd.html"}},
                      NamesCase{"NoLeadingDash", {"-rf"}, {"rf.html"}},
                      NamesCase{"NonAsciiIsDropped",
                                {"\xc3\x9c"
                                 "bersicht"},
                                {"bersicht.html"}},
                      NamesCase{"NothingLeft", {"***", "\xe2\x82\xac"}, {"project.html", "project_2.html"}},
                      NamesCase{"NeverTheIndex", {"Index"}, {"index_2.html"}},
                      NamesCase{"ClashesNumbered",
                                {"Pay Roll", "Pay.Roll", "pay_roll"},
                                {"pay_roll.html", "pay_roll_2.html", "pay_roll_3.html"}},
                      NamesCase{"LongNamesCut",
                                {"ReconcileOutstandingInvoicesAgainstTheGeneralLedgerForTheClosingPeriod"},
                                {"reconcileoutstandinginvoicesagainstthegeneralled.html"}}),
    [](const ::testing::TestParamInfo<NamesCase>& info) { return std::string(info.param.name); });

/// Each page in memory, by file name.
class MemoryPages : public reg::PageSink {
public:
    reg::Output& open(const QString& fileName) override {
        m_name = fileName;
        // The stream keeps the addresses of m_bytes and m_size and writes to them later, so this
        // object must stay where it is while a page is open.
        m_stream = ::open_memstream(&m_bytes, &m_size);
        m_out.emplace(m_stream);
        return *m_out;
    }
    // Valid only between open and close; outside that span the optional is empty.
    reg::Output& current() override { return *m_out; }
    void close() override {
        // The Output goes first, while its stream is still open; the close then settles m_bytes
        // and m_size for the copy into the map.
        m_out.reset();
        std::fclose(m_stream);
        // A second page with the same file name would replace the first, so a clash would show up
        // as a smaller map.
        pages[m_name] = QString::fromUtf8(m_bytes, static_cast<qsizetype>(m_size));
        std::free(m_bytes);
        // Leaves no pointer to the freed buffer behind before the next open.
        m_bytes = nullptr;
        m_size = 0;
    }

    std::map<QString, QString> pages;

private:
    QString m_name;
    char* m_bytes = nullptr;
    std::size_t m_size = 0;
    std::FILE* m_stream = nullptr;
    std::optional<reg::Output> m_out;
};

class RegisterPagesTest : public OpenStoreTest {
protected:
    // Sets only four columns; the message is built from the number, and the choices for buttons,
    // icon and the rest are left out.
    void insert(const QString& project, int number, const QString& procedure) {
        m_db->Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], [CustFunctionName], "
                                     "[CustErrMB1]) VALUES (?1, ?2, ?3, 'Refer to Error number ' || ?2)"),
                      {Variant(project), Variant(number), Variant(procedure)});
    }
    std::map<QString, QString> pages() {
        engine::Cursor rows = m_db->openCursor(reg::registerRows(std::nullopt));
        MemoryPages sink;
        reg::writeHtmlPages(rows, sink);
        // Returns a copy, because the sink ends with this function.
        return sink.pages;
    }
};

TEST_F(RegisterPagesTest, TheIndexListsEachProjectWithItsCountNumbersAndPage) {
    insert(QStringLiteral("Billing"), 32762, QStringLiteral("PostInvoice"));
    insert(QStringLiteral("Billing"), 32761, QStringLiteral("VoidInvoice"));
    insert(QStringLiteral("Pay Roll"), 32767, QStringLiteral("PayRun"));

    const auto written = pages();

    // Two project pages and the index.
    ASSERT_EQ(written.size(), 3u);
    const QString& index = written.at(QStringLiteral("index.html"));
    EXPECT_TRUE(index.contains(QStringLiteral("2 projects, 3 rows")));
    // data-anchor carries the project part of the row anchors and href the file name. They are
    // formed differently: Pay Roll gives Pay_Roll in the one and pay_roll.html in the other.
    EXPECT_TRUE(index.contains(QStringLiteral("<li data-anchor=\"Billing\"><a href=\"billing.html\">Billing</a>"
                                              "<span class=\"count\">2 rows, 32762 to 32761</span></li>")));
    // A project with a single row shows its number alone instead of a range.
    EXPECT_TRUE(index.contains(QStringLiteral("<li data-anchor=\"Pay_Roll\"><a href=\"pay_roll.html\">Pay Roll</a>"
                                              "<span class=\"count\">1 row, 32767</span></li>")));
    EXPECT_FALSE(index.contains(QStringLiteral("PostInvoice"))) << "no rows in the index";
}

TEST_F(RegisterPagesTest, EachProjectsPageHoldsItsRowsAloneWithAnchorsAndALinkBack) {
    insert(QStringLiteral("Billing"), 32762, QStringLiteral("PostInvoice"));
    insert(QStringLiteral("Pay Roll"), 32767, QStringLiteral("PayRun"));

    const auto written = pages();

    const QString& billing = written.at(QStringLiteral("billing.html"));
    EXPECT_TRUE(billing.startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_EQ(billing.count(QStringLiteral("<section>")), 1);
    EXPECT_TRUE(billing.contains(QStringLiteral("<a href=\"index.html\">All projects</a>")));
    EXPECT_TRUE(billing.contains(QStringLiteral("<div class=\"tr\" role=\"row\" id=\"Billing-32762\">")));
    EXPECT_TRUE(billing.contains(QStringLiteral("<p class=\"count\" data-all=\"1 row\">1 row</p>")));
    // PayRun belongs to the other project, so finding it here would mean that rows had run over
    // into the wrong page.
    EXPECT_FALSE(billing.contains(QStringLiteral("PayRun")));
    EXPECT_TRUE(written.at(QStringLiteral("pay_roll.html")).contains(QStringLiteral("id=\"Pay_Roll-32767\"")));
}

TEST_F(RegisterPagesTest, ARowsBlockHoldsAtMostTwoHundredRows) {
    // Inserts 401 rows, numbered 32767 down to 32367: two full blocks of 200 and one row more,
    // which needs a third block.
    for (int n = 32767; n > 32767 - 401; --n) {
        insert(QStringLiteral("Billing"), n, QStringLiteral("P%1").arg(n));
    }

    const QString& billing = pages().at(QStringLiteral("billing.html"));

    EXPECT_EQ(billing.count(QStringLiteral("<div class=\"rows\" role=\"rowgroup\">")), 3);
    EXPECT_EQ(billing.count(QStringLiteral("<div class=\"tr\" role=\"row\" id=")), 401);
}

TEST_F(RegisterPagesTest, EveryNameOnTheIndexAndThePagesIsEscaped) {
    insert(QStringLiteral("<b>\"A\" & 'B'</b>"), 32767, QStringLiteral("<script>alert(1)</script>"));

    const auto written = pages();

    ASSERT_EQ(written.size(), 2u);
    const QString& index = written.at(QStringLiteral("index.html"));
    // In the file name each run of signs shrinks to one underscore, those at the ends are dropped
    // and the letters become small, which leaves b_a_b_b; the link text keeps the full name,
    // escaped.
    EXPECT_TRUE(index.contains(
        QStringLiteral("<a href=\"b_a_b_b.html\">&lt;b&gt;&quot;A&quot; &amp; &#39;B&#39;&lt;/b&gt;</a>")))
        << index.toStdString();
    const QString& page = written.at(QStringLiteral("b_a_b_b.html"));
    EXPECT_TRUE(page.contains(QStringLiteral("<title>&lt;b&gt;&quot;A&quot; &amp; &#39;B&#39;&lt;/b&gt;")));
    // As the procedure name is itself a script tag, a count of one means that only the page's own
    // script is left as markup.
    EXPECT_EQ(page.count(QStringLiteral("<script>")), 1);
    EXPECT_EQ(index.count(QStringLiteral("<script>")), 1);
}

TEST_F(RegisterPagesTest, AnEmptyRegisterIsAnIndexThatSaysSo) {
    const auto written = pages();

    // With no projects there are no project pages, but the index is still written.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(written.at(QStringLiteral("index.html")).contains(QStringLiteral("The register holds no rows.")));
}

} // namespace
} // namespace tw::test
