/*
 * Checks one module under ordinary and awkward file names, first with text output and then with
 * JSON. Both runs meet the same unregistered handler, so the sole difference between the cases is
 * how the name is shown: text output quotes and escapes it where it could be misread, and JSON
 * gives it back unchanged once parsed.
 */
#include "platform/Engine.h"
#include "support/ProgramRun.h"
#include "support/TempDirTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>

namespace tw {
namespace {

using test::writeFile;

// The On Error line is the second, hence the ":2:" in the expected line.
constexpr const char* kUnregistered = "Sub First()\r\n    On Error GoTo err_32767\r\n    Exit Sub\r\nerr_32767:\r\n"
                                      "    MsgBox \"Refer to Error number 32767 \"\r\nEnd Sub\r\n";

struct FileNameCase {
    const char* name;
    const char* file;
    const char* shown; // as check's text output names it
};

void PrintTo(const FileNameCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckFileNameTest : public test::TempDirTest, public ::testing::WithParamInterface<FileNameCase> {};

TEST_P(CheckFileNameTest, TextQuotesANameThatWouldBreakTheLineAndJsonKeepsItExact) {
    makeStore();
    const QString file = QString::fromUtf8(GetParam().file);
    writeFile(path(file), kUnregistered);
    // Both runs differ in the format argument alone, so their findings describe the same module
    // and store.
    const auto check = [&](const QString& format) {
        return test::runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(),
                                {QStringLiteral("check"), QStringLiteral("--project=Demo"), format, file}, 60000);
    };

    const test::ProgramRun text = check(QStringLiteral("--format=text"));
    EXPECT_EQ(text.exitCode, 1) << text.err.toStdString();
    // Compared as a whole, so the finding must take exactly one line, even when the name itself
    // contains a line feed.
    EXPECT_EQ(text.out, QString::fromUtf8(GetParam().shown) +
                            QStringLiteral(":2: unregistered: err_32767 in First has no row in the register\n"));

    const test::ProgramRun json = check(QStringLiteral("--format=json"));
    const QJsonArray findings = QJsonDocument::fromJson(json.out.toUtf8()).array();
    // Output that is not JSON parses to an empty array and stops here, before the first element is
    // read.
    ASSERT_EQ(findings.size(), 1) << json.out.toStdString();
    EXPECT_EQ(findings.at(0).toObject().value(QStringLiteral("file")).toString(), file);
}

INSTANTIATE_TEST_SUITE_P(Names, CheckFileNameTest,
                         ::testing::Values(FileNameCase{"Plain", "M.bas", "M.bas"},
                                           FileNameCase{"LineFeed", "a\nb.bas", "\"a\\nb.bas\""},
                                           FileNameCase{"Colon", "a:9: b.bas", "\"a:9: b.bas\""}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw
