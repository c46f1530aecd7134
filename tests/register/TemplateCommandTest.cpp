/*
 * Exercises handler templates from the outside: template set and show, number, check and copy run
 * as separate processes in a temporary directory. What one run hands to the next therefore passes
 * only through the store and the files, which proves that a template was really kept. The first
 * fixture runs on both kinds of store; the copy cases run between two store files and check the
 * counts reported.
 */
#include "platform/Engine.h"
#include "store/HandlerTemplates.h"
#include "store/Schema.h"
#include "support/ProgramRun.h"
#include "support/StoreOfKind.h"
#include "support/TempDirTest.h"

#include <QDir>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace tw {
namespace {

using test::readFile;
using test::writeFile;

// The routine has {Exit} twice: before the label, so normal flow does not fall into the handler,
// and after the logging. The byte \xfc is ü in the Windows code page for Western Europe, so the
// tests can follow it from the file through UTF-8 output and back into source code.
const QByteArray kLogRoutine = "On Error GoTo {Label}\r\n"
                               "{Body}\r\n"
                               "{Exit}\r\n"
                               "{Label}:\r\n"
                               "LogError Err.Number, Err.Description, \"{Module}.{Procedure}\", Erl ' f\xfcr alle\r\n"
                               "{Exit}\r\n";

class TemplateCommandTest : public test::TempDirTest, public ::testing::WithParamInterface<test::StoreKind> {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        m_store = std::make_unique<test::StoreOfKind>(GetParam(), dir());
    }
    void TearDown() override {
        m_store.reset();
        TempDirTest::TearDown();
    }
    // Each run is a program of its own, as another developer's would be.
    test::ProgramRun tool(const QStringList& args) {
        return test::runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(), args, 60000);
    }
    // A snapshot from file name to bytes, so that two maps compare equal only if no file was
    // added, removed or altered. Subdirectories are left out.
    QMap<QString, QByteArray> project() {
        QMap<QString, QByteArray> files;
        for (const QString& f : QDir(path(QStringLiteral("project"))).entryList(QDir::Files)) {
            files.insert(f, readFile(path(QStringLiteral("project/") + f)));
        }
        return files;
    }

private:
    std::unique_ptr<test::StoreOfKind> m_store;
};

TEST_P(TemplateCommandTest, SetChecksPrintsASampleAndShowGivesItBack) {
    writeFile(path(QStringLiteral("log.txt")), kLogRoutine);
    const test::ProgramRun set = tool({QStringLiteral("template"), QStringLiteral("set"), QStringLiteral("--project"),
                                       QStringLiteral("Billing"), QStringLiteral("log.txt")});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    // In the sample {Module}.{Procedure} has become modSample.Total and {Exit} has become Exit
    // Function, and the code is indented by four.
    EXPECT_TRUE(set.out.contains(QString::fromUtf8("    LogError Err.Number, Err.Description, \"modSample.Total\", "
                                                   "Erl ' für alle\n    Exit Function\nEnd Function\n")))
        << set.out.toStdString();

    // Both the --project=name form and the other case have to reach the template set for Billing;
    // the text comes back with its placeholders and CRLF line ends.
    const test::ProgramRun own =
        tool({QStringLiteral("template"), QStringLiteral("show"), QStringLiteral("--project=BILLING")});
    EXPECT_EQ(own.exitCode, 0);
    EXPECT_EQ(own.out,
              QString::fromUtf8("On Error GoTo {Label}\r\n{Body}\r\n{Exit}\r\n{Label}:\r\nLogError Err.Number, "
                                "Err.Description, \"{Module}.{Procedure}\", Erl ' für alle\r\n{Exit}\r\n"));
    // Without a project the store's own template is asked for, and one set for Billing alone does
    // not count as that.
    const test::ProgramRun none = tool({QStringLiteral("template"), QStringLiteral("show")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, QStringLiteral("The store has no handler template; handlers are the window's own.\n"));
}

TEST_P(TemplateCommandTest, ARefusedTemplateIsNotSet) {
    // The position 4:9 in the message counts the tab as one column: tab 1, MsgBox 2 to 7, blank 8,
    // brace 9.
    writeFile(path(QStringLiteral("bad.txt")), "On Error GoTo {Label}\n{Body}\n{Label}:\n\tMsgBox {Message}\n");
    const test::ProgramRun set = tool({QStringLiteral("template"), QStringLiteral("set"), QStringLiteral("bad.txt")});
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_EQ(set.err, QStringLiteral("bad.txt:4:9: {Message} stands outside a string, where its text would be read "
                                      "as code; put it between quotation marks; the template was not set.\n"));
    EXPECT_EQ(tool({QStringLiteral("template"), QStringLiteral("show")}).exitCode, 1);
}

TEST_P(TemplateCommandTest, NumberWritesTheProjectsTemplateAndCheckIsThenClean) {
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("project"))));
    // The number command rewrites source files, so it works on a copy and the demo project stays
    // as it is.
    for (const QString& f : QDir(QStringLiteral(TRAPWISE_DEMO_PROJECT)).entryList(QDir::Files)) {
        writeFile(path(QStringLiteral("project/") + f), readFile(QStringLiteral(TRAPWISE_DEMO_PROJECT "/") + f));
    }
    writeFile(path(QStringLiteral("log.txt")), kLogRoutine);
    ASSERT_EQ(tool({QStringLiteral("template"), QStringLiteral("set"), QStringLiteral("--project"),
                    QStringLiteral("Billing"), QStringLiteral("log.txt")})
                  .exitCode,
              0);

    const test::ProgramRun number = tool({QStringLiteral("number"), QStringLiteral("--project"),
                                          QStringLiteral("BILLING"), QStringLiteral("project/Billing.vbp")});
    ASSERT_EQ(number.exitCode, 0) << number.err.toStdString();
    // {Label} has become err_32765 and stays at the margin while the code is indented, and ü is
    // again the single byte \xfc, as in the template file.
    EXPECT_TRUE(
        readFile(path(QStringLiteral("project/modBilling.bas")))
            .contains("    Exit Function\r\nerr_32765:\r\n    LogError Err.Number, Err.Description, "
                      "\"modBilling.InvoiceTotal\", Erl ' f\xfcr alle\r\n    Exit Function\r\nEnd Function\r\n"))
        << readFile(path(QStringLiteral("project/modBilling.bas"))).toStdString();

    const test::ProgramRun check =
        tool({QStringLiteral("check"), QStringLiteral("--project=Billing"), QStringLiteral("project/Billing.vbp")});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    EXPECT_TRUE(check.out.isEmpty()) << check.out.toStdString();

    // A second run over numbered files must change nothing, down to the byte.
    const auto before = project();
    const test::ProgramRun again =
        tool({QStringLiteral("number"), QStringLiteral("--project=Billing"), QStringLiteral("project/Billing.vbp")});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(project(), before);
}

INSTANTIATE_TEST_SUITE_P(Engines, TemplateCommandTest, test::kBothStores, test::storeKindName);

// kept lists the templates to set before the copy, one for each entry, and said is the second line
// the copy has to print.
struct CopyCase {
    const char* name;
    std::vector<std::optional<QString>> kept; // nothing: the store's own
    QString said;
};

void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << c.name;
}

class TemplateCopyTest : public test::TempDirTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(TemplateCopyTest, CopySaysHowManyTemplatesItCopied) {
    {
        // The inner block closes the database before another process copies from it.
        const QString from = makeStore();
        engine::Database db = engine::Database::open(from);
        for (const std::optional<QString>& project : GetParam().kept) {
            templates::set(db, project, QStringLiteral("On Error GoTo {Label}\n{Body}\n{Label}:\n{Exit}\n"));
        }
    }
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("to"))));
    createStore(path(QStringLiteral("to/Tallowin.mdb")));
    // The dot stands for the test's directory, where the child runs and the source store lies.
    const test::ProgramRun copy =
        test::runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(),
                         {QStringLiteral("copy"), QStringLiteral("."), QStringLiteral("to")}, 60000);
    EXPECT_EQ(copy.exitCode, 0) << copy.err.toStdString();
    const QStringList lines = copy.out.split(QLatin1Char('\n'));
    // Two lines, each ended by a line feed, split into three parts, the last one empty.
    ASSERT_EQ(lines.size(), 3) << copy.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Copied 0 rows of \"Custom Error Numbers\"")))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], GetParam().said);
}

// One template is the case that needs the singular; none and two take the plural.
INSTANTIATE_TEST_SUITE_P(Counts, TemplateCopyTest,
                         ::testing::Values(CopyCase{"None", {}, QStringLiteral("Copied 0 handler templates.")},
                                           CopyCase{"OneProjects",
                                                    {QStringLiteral("Billing")},
                                                    QStringLiteral("Copied 1 handler template.")},
                                           CopyCase{"TheStoresAndAProjects",
                                                    {std::nullopt, QStringLiteral("Billing")},
                                                    QStringLiteral("Copied 2 handler templates.")}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw
