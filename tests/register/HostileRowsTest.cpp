/*
 * Exports and lists a register whose rows hold broken UTF-8 and spreadsheet formulas. Each test
 * starts from the same two rows, written straight into the store. The shared export helper runs
 * the tool, requires valid UTF-8 and exactly one notice about replaced bytes, and returns the
 * file's bytes, in which the tests look for what was replaced, kept or defused.
 */
#include "support/ProgramRun.h"
#include "support/RawSqlite.h"
#include "support/TempDirTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <ostream>

namespace tw {
namespace {

using test::readFile;

/// Rows as another program may have written them: bytes that are no UTF-8, texts that a
/// spreadsheet would run.
class HostileRowsTest : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Written through SQLite directly, because a cast from a blob to TEXT stores the bytes
        // without checking them; text passed as a QString could not carry them.
        const test::RawDb db = test::openRaw(makeStore());
        // Windows-1252 bytes (0x92, 0xE9) and a cut sequence (0xC3) stored as text.
        test::execRaw(db.get(), QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], "
                                               "[CustFunctionName], [CustErrMB1], [CustErrMB2]) VALUES "
                                               "(CAST(X'436166E9' AS TEXT), 32767, CAST(X'4C6F6164927320C3' AS "
                                               "TEXT), '=HYPERLINK(\"http://x\")', 0), "
                                               "('Pay', 32766, '@SUM(A1)', '-1+2', -5)"));
    }

    test::ProgramRun tool(const QStringList& args) {
        return test::runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(), args, 60000);
    }

    /// The file the export wrote, which must be valid UTF-8.
    QByteArray exported(const QString& format, const QStringList& more = {}) {
        const test::ProgramRun run = tool(QStringList{QStringLiteral("export"), QStringLiteral("--format"), format,
                                                      QStringLiteral("-o"), QStringLiteral("out")} +
                                          more);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // One notice per run, although three bytes in two columns are replaced.
        EXPECT_EQ(run.err.count(QStringLiteral("not UTF-8")), 1) << run.err.toStdString();
        const QByteArray bytes = readFile(path(QStringLiteral("out")));
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The decoder converts when its result is assigned to the QString, so hasError has a
        // meaning just after this line.
        const QString text = utf8.decode(bytes);
        EXPECT_FALSE(utf8.hasError()) << format.toStdString();
        return bytes;
    }
};

// The rows are the same for all four formats, and so is the expected name, since none of them
// needs to escape U+FFFD.
class EveryExportFormatTest : public HostileRowsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryExportFormatTest, IsValidUtf8AndSaysOnceThatBytesWereReplaced) {
    const QByteArray bytes = exported(QString::fromLatin1(GetParam()));
    // EF BF BD is U+FFFD in UTF-8. The bytes 0x92 and 0xC3 each become one, while the letters and
    // the space between them stay.
    EXPECT_TRUE(bytes.contains("Load\xef\xbf\xbds \xef\xbf\xbd")) << bytes.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryExportFormatTest, ::testing::Values("csv", "json", "html", "md"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(HostileRowsTest, JsonParsesAndKeepsWhatWasValid) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(exported(QStringLiteral("json")), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    const QJsonObject row = doc.array().at(0).toObject();
    EXPECT_EQ(row.value(QStringLiteral("Project")).toString(), QStringLiteral("Caf\uFFFD"));
    // JSON is not opened as a sheet of formulas, so the text has no apostrophe put before it.
    EXPECT_EQ(row.value(QStringLiteral("CustErrMB1")).toString(), QStringLiteral("=HYPERLINK(\"http://x\")"));
}

TEST_F(HostileRowsTest, CsvNeutralisesFormulasButNotNumbersAndRawKeepsThem) {
    const QByteArray csv = exported(QStringLiteral("csv"));
    // The apostrophe goes inside the quotes, which are there because the value itself contains
    // quotes, doubled as CSV requires.
    EXPECT_TRUE(csv.contains(",\"'=HYPERLINK(\"\"http://x\"\")\",0,")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("Pay,32766,'@SUM(A1),")) << csv.toStdString();
    // The text -1+2 gets an apostrophe, but the number -5 in the next column stays a number,
    // though both begin with a minus.
    EXPECT_TRUE(csv.contains(",'-1+2,-5,")) << csv.toStdString();

    // With --raw the apostrophes are gone, but the quoting stays, as the file would not parse
    // without it.
    const QByteArray raw = exported(QStringLiteral("csv"), {QStringLiteral("--raw")});
    EXPECT_TRUE(raw.contains(",\"=HYPERLINK(\"\"http://x\"\")\",0,")) << raw.toStdString();
    EXPECT_TRUE(raw.contains("Pay,32766,@SUM(A1),")) << raw.toStdString();

    // The list command writes the same CSV to its output and must defuse formulas and give its one
    // notice in the same way.
    const test::ProgramRun list = tool({QStringLiteral("list"), QStringLiteral("--format=csv")});
    EXPECT_TRUE(list.out.contains(QStringLiteral("Pay,32766,'@SUM(A1),"))) << list.out.toStdString();
    EXPECT_EQ(list.err.count(QStringLiteral("not UTF-8")), 1) << list.err.toStdString();
}

} // namespace
} // namespace tw
