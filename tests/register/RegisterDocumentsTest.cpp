/*
 * Runs the register's document writers over rows put into the test database and compares the
 * resulting text with exact fragments. The fixture's insert adds the rows; rowsAs, html and
 * markdown each hand a different writer to written, which opens a cursor, collects the output in
 * memory and returns it as a string. Rows have to be inserted before the text is asked for,
 * because the cursor is opened at that moment. One parameterized test puts six formats through the
 * same checks, and the others look closely at the HTML page and the plain table.
 */
#include "register/RegisterDocuments.h"
#include "platform/Engine.h"
#include "register/RegisterRows.h"
#include "register/RowFormats.h"
#include "support/OpenStoreTest.h"

#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

namespace tw::test {
namespace {

/// What a writer wrote, read back from memory.
QString written(const std::function<void(engine::Cursor&, reg::Output&)>& write, engine::Database& db) {
    char* bytes = nullptr;
    std::size_t size = 0;
    // The stream grows its own buffer and reports it through bytes and size, which are valid only
    // after a flush or a close.
    std::FILE* memory = ::open_memstream(&bytes, &size);
    {
        // The inner block ends the lives of the cursor and the Output before the stream is closed,
        // so that the Output never holds a dead FILE pointer.
        engine::Cursor rows = db.openCursor(reg::registerRows(std::nullopt));
        reg::Output out(memory);
        write(rows, out);
    }
    // Closing pushes out what is still buffered and settles bytes and size, so the text can be
    // read only after this.
    std::fclose(memory);
    QString text = QString::fromUtf8(bytes, static_cast<qsizetype>(size));
    // The buffer was allocated by the C library and belongs to the caller; fromUtf8 has already
    // made its own copy.
    std::free(bytes);
    return text;
}

class RegisterDocumentsTest : public OpenStoreTest {
protected:
    // Yes and No, Exclamation, the second button as default, system modal, error text, Exit Sub.
    void insert(const QString& project, int number, const QString& procedure, const QString& message) {
        // 4404 is the sum of the four parts stored beside it, 4 + 48 + 256 + 4096. The project
        // name is bound once and used twice, so it also fills [CustErrMB3]. Number 32762 gives the
        // handler label err_32762: and the matching On Error statement.
        m_db->Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], [CustFunctionName], "
                                     "[CustErrStmt], [CustErrHandler], [CustErrMB1], [CustErrMB2], [CustErrMB3], "
                                     "[MB21], [MB22], [MB23], [MB24], [CustErrEDS], [CustErrEF]) "
                                     "VALUES (?1, ?2, ?3, 'On Error GoTo err_' || ?2, 'err_' || ?2 || ':', ?4, "
                                     "4404, ?1, 4, 48, 256, 4096, 1, 2)"),
                      {Variant(project), Variant(number), Variant(procedure), Variant(message)});
    }

public:
    // Public, unlike insert, because the lambdas of the format cases call it from outside the
    // class; test bodies are subclasses and reach protected members.
    QString rowsAs(reg::RowFormat format) {
        return written([format](engine::Cursor& rows, reg::Output& out) { reg::writeRows(rows, format, out); }, *m_db);
    }
    QString html() {
        return written([](engine::Cursor& rows, reg::Output& out) { reg::writeHtmlDocument(rows, out); }, *m_db);
    }
    QString markdown() {
        return written([](engine::Cursor& rows, reg::Output& out) { reg::writeMarkdownDocument(rows, out); }, *m_db);
    }
};

struct FormatCase {
    const char* name;
    std::function<QString(RegisterDocumentsTest&)> run;
    bool inWords; // column names and choices in words, or the stored names and numbers
};

// GoogleTest finds this overload through the namespace of its argument and prints the name instead
// of the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture is already a GoogleTest test class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ColumnWordsTest : public RegisterDocumentsTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ColumnWordsTest, ReadersGetWordsAndScriptsTheStoredNamesAndValues) {
    insert(QStringLiteral("Billing"), 32762, QStringLiteral("PostInvoice"),
           QStringLiteral("Refer to Error number 32762 "));

    const QString text = GetParam().run(*this);

    const QStringList words = {QStringLiteral("Yes, No"), QStringLiteral("Exit Sub")};
    const QStringList stored = {QStringLiteral("CustErrNum"), QStringLiteral("CustErrEF")};
    // Comparing with the flag checks both directions: a format in words must contain these texts,
    // and a format for scripts must not.
    for (const QString& w : words) {
        EXPECT_EQ(text.contains(w), GetParam().inWords) << w.toStdString() << "\n" << text.toStdString();
    }
    for (const QString& s : stored) {
        EXPECT_EQ(text.contains(s), !GetParam().inWords) << s.toStdString() << "\n" << text.toStdString();
    }
    EXPECT_EQ(text.contains(QStringLiteral("Exit statement")), GetParam().inWords);
}

// The last argument turns the case name into the test's suffix, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, ColumnWordsTest,
    ::testing::Values(
        FormatCase{"Table", [](RegisterDocumentsTest& t) { return t.rowsAs(reg::RowFormat::Table); }, true},
        FormatCase{"Html", [](RegisterDocumentsTest& t) { return t.html(); }, true},
        FormatCase{"Markdown", [](RegisterDocumentsTest& t) { return t.markdown(); }, true},
        FormatCase{"Tsv", [](RegisterDocumentsTest& t) { return t.rowsAs(reg::RowFormat::Tsv); }, false},
        FormatCase{"Csv", [](RegisterDocumentsTest& t) { return t.rowsAs(reg::RowFormat::Csv); }, false},
        FormatCase{"Json", [](RegisterDocumentsTest& t) { return t.rowsAs(reg::RowFormat::Json); }, false}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST_F(RegisterDocumentsTest, EveryChoiceOfTheHtmlPageIsInWordsUnderItsColumnName) {
    insert(QStringLiteral("Billing"), 32762, QStringLiteral("PostInvoice"), QStringLiteral("m"));

    const QString page = html();

    for (const char* caption : {"Number", "Procedure", "Message", "Title", "Buttons", "Icon", "Default button", "Modal",
                                "Include error text", "Exit statement"}) {
        EXPECT_TRUE(page.contains(QStringLiteral("<button type=\"button\">%1</button>").arg(QLatin1String(caption))))
            << caption;
    }
    // One unbroken string fixes the order of the six cells as well as their words: 4, 48, 256,
    // 4096, 1 and 2 from insert come out as Yes, No; Exclamation; Second; System; Yes; Exit Sub.
    EXPECT_TRUE(
        page.contains(QStringLiteral("<span role=\"cell\">Yes, No</span><span role=\"cell\">Exclamation</span><span "
                                     "role=\"cell\">Second</span><span role=\"cell\">System</span>"
                                     "<span role=\"cell\">Yes</span><span role=\"cell\">Exit Sub</span>")))
        << page.toStdString();
}

TEST_F(RegisterDocumentsTest, TheHtmlPageHasASectionPerProjectWithItsCountAnAnchorPerNumberAndSortableHeads) {
    insert(QStringLiteral("Billing"), 32762, QStringLiteral("PostInvoice"), QStringLiteral("m"));
    insert(QStringLiteral("Billing"), 32761, QStringLiteral("VoidInvoice"), QStringLiteral("m"));
    insert(QStringLiteral("Pay Roll"), 32767, QStringLiteral("PayRun"), QStringLiteral("m"));

    const QString page = html();

    EXPECT_EQ(page.count(QStringLiteral("<section>")), 2);
    // Two Billing rows and one Pay Roll row cover both the plural and the singular, in the visible
    // text and in data-all alike.
    EXPECT_TRUE(page.contains(QStringLiteral("<p class=\"count\" data-all=\"2 rows\">2 rows</p>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p class=\"count\" data-all=\"1 row\">1 row</p>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<div class=\"tr\" role=\"row\" id=\"Billing-32762\"><span role=\"cell\" "
                                             "class=\"n\"><a href=\"#Billing-32762\">32762</a>")));
    // An anchor is the project, a dash and the number, with the space in the project name turned
    // into an underscore.
    EXPECT_TRUE(page.contains(QStringLiteral("<div class=\"tr\" role=\"row\" id=\"Pay_Roll-32767\">")));
    // Each head is a button, so the keyboard reaches it; the rows come sorted by number.
    EXPECT_EQ(
        page.count(QStringLiteral("<span role=\"columnheader\" aria-sort=\"ascending\" data-type=\"number\"><button")),
        2);
    // Each of the two sections has one head marked ascending and twelve marked none, 24 in all.
    EXPECT_EQ(page.count(QStringLiteral("aria-sort=\"none\"")), 2 * 12);
    EXPECT_TRUE(page.contains(QStringLiteral("<input type=\"search\" id=\"filter\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("@media print")));
    // Rows in blocks that the browser lays out as they come into view.
    EXPECT_TRUE(page.contains(QStringLiteral(".rows { content-visibility: auto;")));
    EXPECT_TRUE(page.contains(QStringLiteral("overflow-wrap: break-word")));
}

TEST_F(RegisterDocumentsTest, EveryStoredValueOfTheHtmlPageIsEscaped) {
    insert(QStringLiteral("<b>\"A\" & 'B'</b>"), 32767, QStringLiteral("<script>alert(1)</script>"),
           QStringLiteral("<img src=x onerror=alert(2)>"));

    const QString page = html();

    EXPECT_TRUE(page.contains(QStringLiteral("<h2>&lt;b&gt;&quot;A&quot; &amp; &#39;B&#39;&lt;/b&gt;</h2>")));
    // Spaces become underscores in the id, while the other signs stay and are escaped, quotes
    // included, so that the attribute is not ended early.
    EXPECT_TRUE(page.contains(QStringLiteral("id=\"&lt;b&gt;&quot;A&quot;_&amp;_&#39;B&#39;&lt;/b&gt;-32767\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("<span role=\"cell\">&lt;script&gt;alert(1)&lt;/script&gt;</span>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<span role=\"cell\">&lt;img src=x onerror=alert(2)&gt;</span>")));
    // The one script element is the page's own; the stored procedure name would make it two if it
    // went out unescaped.
    EXPECT_EQ(page.count(QStringLiteral("<script>")), 1);
    EXPECT_FALSE(page.contains(QStringLiteral("<img")));
}

TEST_F(RegisterDocumentsTest, TheTableNamesItsColumnsInWordsWithin100Columns) {
    // The project and procedure alone come to 120 characters, so the table can keep to 100 only by
    // cutting.
    insert(QString(40, u'P'), 32767, QString(80, u'F'), QStringLiteral("m"));

    const QStringList lines = rowsAs(reg::RowFormat::Table).split(u'\n', Qt::SkipEmptyParts);

    // Stops the test here on a different count, since the lines are indexed below.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Number  Project")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("  Buttons  ")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  Exit statement")));
    // The ellipsis shows that the column before Buttons was cut, while the last columns keep their
    // full words and padding.
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("\u2026  Yes, No               Exit Sub"))) << lines[2].toStdString();
    for (const QString& line : lines) {
        // size counts UTF-16 units, and the ellipsis is a single one, so here it equals the number
        // of characters.
        EXPECT_LE(line.size(), 100) << line.toStdString();
    }
}

} // namespace
} // namespace tw::test
