/*
 * Runs the store tool once per table entry in a folder prepared with several stores, and compares
 * its exit status and a part of its output with the entry. SetUp builds the same starting state
 * before each case, so a case may change or fill a store without affecting another. Cases that
 * give no store work on the one in the folder the tool runs in; others name a subfolder, often one
 * without a store, to show which check comes first.
 */
#include "platform/Engine.h"
#include "store/Schema.h"
#include "support/ProgramRun.h"
#include "support/StoreOfKind.h"
#include "support/TempDirTest.h"

#include <QDir>
#include <QFile>

#include <ostream>

namespace tw {
namespace {

using test::readFile;
using test::writeFile;

// Every command with each exit status it can give: 0 found or clean, 1 not found or refused,
// 2 wrong use (decided before any store is opened), 3 the store cannot be opened.
struct ExitCase {
    const char* name;
    // Names of folders and files are relative to the test's folder, where the tool is started.
    QStringList args;
    int status;
    // An empty text is contained in any output, so such a case tests the status alone.
    const char* says;               // in the output or the diagnostics
    // The default lets a case leave it out; a null pointer means that nothing is put there.
    const char* leftOver = nullptr; // a file in the store's folder before the run
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class ExitCodeTest : public test::TempDirTest, public ::testing::WithParamInterface<ExitCase> {
protected:
    // The store here holds Demo 32767 Total; "full" holds a row too, "blank" is an empty store,
    // "empty" and "fresh" are folders without one.
    void SetUp() override {
        TempDirTest::SetUp();
        // This row takes 32767, so the next number given out for Demo is 32766, as NumberMade
        // expects.
        insert(makeStore(), 32767, QStringLiteral("Total"));
        for (const char* folder : {"full", "blank", "empty", "fresh"}) {
            // The folders must exist before stores are created inside two of them.
            ASSERT_TRUE(QDir(dir()).mkdir(QString::fromLatin1(folder)));
        }
        createStore(path(QStringLiteral("full/Tallowin.mdb")));
        insert(path(QStringLiteral("full/Tallowin.mdb")), 32760, QStringLiteral("Elsewhere"));
        createStore(path(QStringLiteral("blank/Tallowin.mdb")));
        // A copy of the fixture is used, because the number command rewrites the module it is
        // given.
        writeFile(path(QStringLiteral("Billing.bas")),
                  readFile(QStringLiteral(TRAPWISE_FIXTURES "/register/Billing.bas")));
    }

    static void insert(const QString& store, int number, const QString& procedure) {
        // The connection ends with this function, so the tool's process does not meet a store
        // still open here.
        engine::Database db = engine::Database::open(store);
        // The project is fixed to Demo; number and procedure are bound as parameters ?1 and ?2.
        db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], [CustFunctionName]) "
                                  "VALUES ('Demo', ?1, ?2)"),
                   {Variant(number), Variant(procedure)});
    }

private:
    // No store is chosen through it, so commands without a store argument fall back to the folder
    // they run in.
    test::StoreChoice m_noChoice;
};

TEST_P(ExitCodeTest, ExitsAsTheManualSays) {
    const ExitCase& c = GetParam();
    if (c.leftOver != nullptr) {
        // Written before the run, since the case is about what the tool does when it finds the
        // file already there.
        writeFile(path(QString::fromLatin1(c.leftOver)), "left over");
    }

    const test::ProgramRun run = test::runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(), c.args, 30000);

    EXPECT_EQ(run.exitCode, c.status) << run.out.toStdString() << run.err.toStdString();
    // Both outputs are searched together, because results and diagnostics may go to different
    // ones.
    EXPECT_TRUE((run.out + run.err).contains(QString::fromUtf8(c.says)))
        << run.out.toStdString() << run.err.toStdString();
    // Holds for every case: a command that fails to find a store in this folder must not create
    // one there.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("empty/Tallowin.mdb"))));
}

// Many cases of status 2 also name "empty", which has no store: had the tool opened the store
// first, they would end with 3. "list --format=xml empty" gives 2 for its format, while "list
// empty" gives 3. With two arguments, find complains about the last one, whether or not the first
// is a number. The server address names a socket folder that does not exist, so no connection can
// be made. NumberRefused uses a project name with a character that Windows-1252 lacks.
// CompactFails differs from CompactMade just by the file left in the folder.
INSTANTIATE_TEST_SUITE_P(
    Commands, ExitCodeTest,
    ::testing::Values(
        ExitCase{"CreateMade", {"create", "fresh"}, 0, "Created the empty store"},
        ExitCase{"CreateOverAStore", {"create", "."}, 1, "already exists"},
        ExitCase{"CreateTooMany", {"create", "fresh", "more"}, 2, "too many arguments"},
        ExitCase{"CreateOnNoServer", {"create", "--store", "postgresql:///x?host=/nonexistent"}, 3, "x"},
        ExitCase{"CopyMade", {"copy", ".", "blank"}, 0, "Copied 1 row"},
        ExitCase{"CopyIntoRows", {"copy", ".", "full"}, 1, "holds rows already"},
        ExitCase{"CopyIntoItself", {"copy", ".", "."}, 1, "into itself"},
        ExitCase{"CopyOneStore", {"copy", "empty"}, 2, "needs the store to copy from"},
        ExitCase{"CopyNoStore", {"copy", "empty", "blank"}, 3, "trapwise-store create"},
        ExitCase{"ListFound", {"list"}, 0, "Total"},
        ExitCase{"ListNoProject", {"list", "--project", "Nope"}, 1, "Number"},
        ExitCase{"ListFormat", {"list", "--format=xml", "empty"}, 2, "tsv, csv or json"},
        ExitCase{"ListNoStore", {"list", "empty"}, 3, "Could not find file"},
        ExitCase{"FindFound", {"find", "32767"}, 0, "Total"},
        ExitCase{"FindNotFound", {"find", "1"}, 1, "No row has the error number 1."},
        ExitCase{"FindNoNumberBeforeTheStore", {"find", "32765", "empty"}, 2, "'empty' is not a whole number"},
        ExitCase{
            "FindNoNumberWithoutAStore", {"find", "Demo", "x", "--store", "empty"}, 2, "'x' is not a whole number"},
        ExitCase{"FindNoStore", {"find", "32767", "--store", "empty"}, 3, "Could not find file"},
        ExitCase{"DecodeFound", {"decode", "Refer to Error number 32767 Type mismatch"}, 0, "procedure Total"},
        ExitCase{"DecodeNoRow", {"decode", "Refer to Error number 100"}, 1, "no row of the register has it"},
        ExitCase{"DecodeNoNumber", {"decode", "Something went wrong", "--store", "empty"}, 2, "names no error number"},
        ExitCase{"DecodeNoStore", {"decode", "Refer to Error number 1", "--store", "empty"}, 3, "Could not find file"},
        ExitCase{"CheckClean", {"check", "--project=Demo", "Billing.bas"}, 0, ""},
        ExitCase{"CheckProblems", {"check", "--project=Demo", "--uncovered", "Billing.bas"}, 1, "uncovered"},
        ExitCase{"CheckNoFiles", {"check", "--project=Demo", "--store", "empty"}, 2, "files or folders"},
        ExitCase{"CheckNoStore", {"check", "--project=Demo", "Billing.bas", "--store", "empty"}, 3, "Could not find"},
        ExitCase{"NumberMade", {"number", "--project=Demo", "Billing.bas"}, 0, "gets err_32766"},
        ExitCase{"NumberRefused", {"number", "--project=\u4e2d", "Billing.bas"}, 1, "Windows-1252"},
        ExitCase{"NumberNoFiles", {"number", "--project=Demo", "--store", "empty"}, 2, "files to number"},
        ExitCase{"NumberNoStore", {"number", "--project=Demo", "Billing.bas", "--store", "empty"}, 3, "Could not find"},
        ExitCase{"ExportMade", {"export", "--format=csv"}, 0, "Total"},
        ExitCase{"ExportUnwritable", {"export", "--format=csv", "-o", "gone/out.csv"}, 1, "Could not write"},
        ExitCase{"ExportNoFormat", {"export", "--store", "empty"}, 2, "needs --format"},
        ExitCase{"ExportNoStore", {"export", "--format=csv", "--store", "empty"}, 3, "Could not find file"},
        ExitCase{"CompactMade", {"compact"}, 0, "bytes before"},
        ExitCase{"CompactFails", {"compact"}, 1, "Refer to Error number 32767 ", "Tempowin.mdb"},
        ExitCase{"CompactArgument", {"compact", "extra", "--store", "empty"}, 2, "no other arguments"},
        ExitCase{"CompactNoStore", {"compact", "--store", "empty"}, 3, "Could not find file"}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw
