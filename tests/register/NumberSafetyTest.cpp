/*
 * Checks that the source files and the register agree on the numbers given out, even when number
 * is disturbed. The tests start real processes in a temporary folder: many at once, one whose
 * sources are changed or refused, or one ended partway. A helper program carries out the
 * disturbance at a chosen step, and numberAt builds its command line. Afterwards most tests call
 * disagreement, which reads the files and the rows afresh and describes every mismatch, so an
 * empty string means success. The fixture makes a store before each test starts.
 */
#include "platform/Engine.h"
#include "platform/PathBytes.h"
#include "support/ProgramRun.h"
#include "support/TempDirTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::readFile;
using test::writeFile;

QByteArray module(int procedures, const QByteArray& prefix) {
    QByteArray text = "Attribute VB_Name = \"" + prefix + "\"\r\n";
    for (int i = 0; i < procedures; ++i) {
        text += "Sub " + prefix + QByteArray::number(i) + "()\r\n    Beep\r\nEnd Sub\r\n";
    }
    return text;
}

class NumberSafetyTest : public test::TempDirTest {
protected:
    // An override replaces the base's SetUp, so that one is called here, and before the store is
    // made.
    void SetUp() override {
        test::TempDirTest::SetUp();
        makeStore();
    }

    test::ProgramRun tool(const QStringList& args) {
        return test::runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(), args, 60000);
    }
    /// number, ending or letting a command change a file at the nth step of a kind.
    test::ProgramRun numberAt(const QString& kind, long n, const QString& action, const QStringList& files) {
        // The helper's own four arguments come first and go by place; the options and files for
        // number follow. "rename" with 2 acts at the second rename, while "any" with 0 acts
        // nowhere and lets the run finish.
        QStringList args{kind, QString::number(n), action, dir(), QStringLiteral("--project=Demo")};
        args += files;
        return test::runProgram(QStringLiteral(TRAPWISE_NUMBER_FILES_EXE), dir(), args, 60000);
    }

    /// Numbers of the project's rows, each with how often it is held.
    std::map<long, int> rows() {
        // Reads the table directly and not through the program under test, so the check does not
        // depend on what that program reports.
        engine::Database db = engine::Database::open(path(QStringLiteral("Tallowin.mdb")));
        const engine::Recordset rs = db.OpenRecordset(
            engine::Query::readOnly(QStringLiteral("SELECT [CustErrNum] FROM [Custom Error Numbers]")));
        std::map<long, int> held;
        for (int r = 0; r < rs.rowCount(); ++r) {
            // A number not met before starts at 0, so a count above 1 means that two rows hold the
            // same number.
            ++held[static_cast<long>(rs.value(r, 0).toLong())];
        }
        return held;
    }

    /// What keeps the files and the rows from agreeing; empty when they agree: every number a
    /// file holds has its row, every row stands in a file, no number twice, nothing of ours left.
    std::string disagreement(const QStringList& files) {
        std::string problems;
        std::map<long, int> inFiles;
        // Matches the On Error GoTo line only. The label further down carries the same err_ name
        // and would make each procedure count twice.
        static const QRegularExpression handler(QStringLiteral("On Error GoTo err_(-?\\d+)"));
        for (const QString& f : files) {
            const QString text = QString::fromLatin1(readFile(path(f)));
            for (auto it = handler.globalMatch(text); it.hasNext();) {
                ++inFiles[it.next().captured(1).toLong()];
            }
        }
        // The rows are compared in both directions. With 32767 in a file and both 32767 and 32766
        // in the table, the first loop finds nothing and the second adds "the row 32766 stands in
        // no file; ".
        const std::map<long, int> held = rows();
        for (const auto& [n, count] : inFiles) {
            if (count > 1) {
                problems += "err_" + std::to_string(n) + " stands in " + std::to_string(count) + " procedures; ";
            }
            if (!held.contains(n)) {
                problems += "err_" + std::to_string(n) + " has no row; ";
            }
        }
        for (const auto& [n, count] : held) {
            if (count > 1) {
                problems += "the register holds " + std::to_string(n) + " twice; ";
            }
            if (!inFiles.contains(n)) {
                problems += "the row " + std::to_string(n) + " stands in no file; ";
            }
        }
        // Qt's listing skips names that are no UTF-8; the system's does not.
        for (const auto& entry : std::filesystem::directory_iterator(QFile::encodeName(dir()).toStdString())) {
            // New texts waiting to replace a source carry this mark in their names, as in
            // .B.bas.trapwise-new.*, and none may outlast the run.
            if (const std::string f = entry.path().filename().string(); f.find(".trapwise-") != std::string::npos) {
                problems += "left beside the sources: " + f + "; ";
            }
        }
        return problems;
    }
};

// ---------------------------------------------------------------------------------------------
// Runs at once

TEST_F(NumberSafetyTest, EightRunsOnOneFileLeaveEveryNumberOnceInTheFileAndTheRegister) {
    writeFile(path(QStringLiteral("One.bas")), module(3, "P"));
    std::vector<std::unique_ptr<QProcess>> runs;
    // All eight are started before the first is waited for, so that they overlap and compete for
    // the same file. A QProcess can be neither copied nor moved, so the vector holds pointers.
    for (int i = 0; i < 8; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setWorkingDirectory(dir());
        p->start(QStringLiteral(TRAPWISE_STORE_EXE),
                 {QStringLiteral("number"), QStringLiteral("--project=Demo"), QStringLiteral("One.bas")});
        runs.push_back(std::move(p));
    }
    int numbered = 0;
    for (const auto& p : runs) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        // Added up over all runs. A run that comes too late finds the handlers in place, reports
        // none and still has to end with 0.
        numbered += QString::fromUtf8(p->readAllStandardOutput()).count(QStringLiteral(" gets err_"));
    }

    EXPECT_EQ(disagreement({QStringLiteral("One.bas")}), "");
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(numbered, 3) << "each procedure is reported numbered once, by the run that numbered it";
}

TEST_F(NumberSafetyTest, TwentyRunsOnFilesOfOneProjectNeverShareANumber) {
    QStringList files;
    std::vector<std::unique_ptr<QProcess>> runs;
    // Every source is written before the first run starts. The runs share no file here, only the
    // store, so this is about two runs taking the same number.
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("M%1.bas").arg(i);
        writeFile(path(name), module(2, "M" + QByteArray::number(i) + "_"));
        files << name;
    }
    for (const QString& name : files) {
        auto p = std::make_unique<QProcess>();
        p->setWorkingDirectory(dir());
        p->start(QStringLiteral(TRAPWISE_STORE_EXE),
                 {QStringLiteral("number"), QStringLiteral("--project=Demo"), name});
        runs.push_back(std::move(p));
    }
    for (const auto& p : runs) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }

    EXPECT_EQ(disagreement(files), "");
    // Twenty files with two procedures each.
    EXPECT_EQ(rows().size(), 40u);
}

// ---------------------------------------------------------------------------------------------
// Another program changes a source while number works

struct ChangeCase {
    const char* name;
    const char* command; // run in the folder after the files were read, before anything is kept
    const char* said;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangedSourceTest : public NumberSafetyTest, public ::testing::WithParamInterface<ChangeCase> {};

// The helper runs the case's command at the first journal step. By then number has read One.bas,
// so it holds a text that no longer matches the file and must give up without writing it.
TEST_P(ChangedSourceTest, IsKeptAsTheOtherProgramLeftItAndNothingIsNumbered) {
    writeFile(path(QStringLiteral("One.bas")), module(2, "P"));
    // The link case points One.bas at this file. Its bytes must stay the same, which shows that
    // number did not write through the link.
    writeFile(path(QStringLiteral("decoy.txt")), "root:x:0:0\n");

    const test::ProgramRun run =
        numberAt(QStringLiteral("journal"), 1, QString::fromLatin1(GetParam().command), {QStringLiteral("One.bas")});
    // In the link case this reads the decoy's text, as opening One.bas follows the link.
    const QByteArray afterwards = readFile(path(QStringLiteral("One.bas")));

    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromLatin1(GetParam().said))) << run.err.toStdString();
    EXPECT_FALSE(afterwards.contains("On Error")) << afterwards.toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("decoy.txt"))), QByteArray("root:x:0:0\n"));
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(run.out.contains(QStringLiteral(" gets err_"))) << "nothing is said to be done";
    EXPECT_EQ(disagreement({QStringLiteral("One.bas")}), "");
}

// The three commands change different things: the first adds to the same file, the second puts
// another file under the same name, the third puts a link there. The doubled backslashes reach the
// shell's printf as \r\n, which it turns into the line ends used in the module.
INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedSourceTest,
    ::testing::Values(ChangeCase{"EditorWritesInPlace", "printf 'Sub Added()\\r\\nEnd Sub\\r\\n' >> One.bas",
                                 "'One.bas' was changed by another program while number worked; nothing was changed."},
                      ChangeCase{"EditorSavesByRename",
                                 "cp One.bas n.tmp && printf 'Sub Added()\\r\\nEnd Sub\\r\\n' >> n.tmp && mv "
                                 "n.tmp One.bas",
                                 "'One.bas' was changed by another program"},
                      ChangeCase{"ReplacedByALink", "ln -sf decoy.txt One.bas",
                                 "'One.bas' was changed by another program"}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// Files take their places one by one in the order given, so the first rename is A's and the second
// B's. A's is done by the time B's fails, so A stays numbered and only B is undone.
TEST_F(NumberSafetyTest, ARenameThatFailsAfterTheCommitTakesThatFilesRowsBack) {
    writeFile(path(QStringLiteral("A.bas")), module(1, "A"));
    writeFile(path(QStringLiteral("B.bas")), module(2, "B"));
    const QByteArray b = readFile(path(QStringLiteral("B.bas")));

    // B's new text goes missing just before it is to take B's place, so its rename fails.
    const test::ProgramRun run = numberAt(QStringLiteral("rename"), 2, QStringLiteral("rm .B.bas.trapwise-new.*"),
                                          {QStringLiteral("A.bas"), QStringLiteral("B.bas")});

    // The run counts as failed although A.bas was numbered.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Could not save 'B.bas'"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("'B.bas' was not changed, and its numbers were taken back out")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("A.bas:2: Sub A0 gets err_32767"))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("B.bas:"))) << run.out.toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("B.bas"))), b);
    // Only A0's row is left; the two made for B0 and B1 are gone again.
    EXPECT_EQ(rows(), (std::map<long, int>{{32767, 1}}));
    EXPECT_EQ(disagreement({QStringLiteral("A.bas"), QStringLiteral("B.bas")}), "");
}

// ---------------------------------------------------------------------------------------------
// Sources number will not write, and those it follows

TEST_F(NumberSafetyTest, AReadOnlySourceIsRefusedByNameAndNothingChanges) {
    // The writable file is named first. That it keeps its bytes shows that one refused source
    // stops the whole run, not just its own file.
    writeFile(path(QStringLiteral("A.bas")), module(1, "A"));
    writeFile(path(QStringLiteral("Ro.bas")), module(1, "R"));
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("Ro.bas"))).constData(), 0444), 0);
    const QByteArray a = readFile(path(QStringLiteral("A.bas")));

    const test::ProgramRun run = tool({QStringLiteral("number"), QStringLiteral("--project=Demo"),
                                       QStringLiteral("A.bas"), QStringLiteral("Ro.bas")});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("'Ro.bas' is read-only; nothing was changed.")))
        << run.err.toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("A.bas"))), a);
    EXPECT_FALSE(readFile(path(QStringLiteral("Ro.bas"))).contains("On Error"));
    EXPECT_TRUE(rows().empty());
}

// number puts a new text in place by a rename, and a rename onto the link itself would leave a
// plain file there. The link therefore has to be followed to its target first.
TEST_F(NumberSafetyTest, ASourceGivenAsALinkHasTheFileItPointsAtNumberedAndStaysALink) {
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("real")));
    writeFile(path(QStringLiteral("real/A.bas")), module(1, "A"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("real/A.bas")), path(QStringLiteral("Link.bas"))));

    const test::ProgramRun run =
        tool({QStringLiteral("number"), QStringLiteral("--project=Demo"), QStringLiteral("Link.bas")});

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("Link.bas"))).isSymLink());
    EXPECT_TRUE(readFile(path(QStringLiteral("real/A.bas"))).contains("On Error GoTo err_32767"));
    // The target is named here, since that is the file which holds the number.
    EXPECT_EQ(disagreement({QStringLiteral("real/A.bas")}), "");
}

// ---------------------------------------------------------------------------------------------
// Killed at any step

struct KillCase {
    const char* name;
    bool byCheck;  // the interrupted run is settled by check, else by number
    bool byteName; // the first file's name is no UTF-8; both runs are given the folder
};

void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.name;
}

class KilledRunTest : public NumberSafetyTest, public ::testing::WithParamInterface<KillCase> {};

// A first run goes through undisturbed to learn how many steps there are. Then, for each step, the
// store and both sources are set back, a run is killed at that step, and the next ordinary command
// has to bring files and rows together again.
TEST_P(KilledRunTest, AtEveryStepTheNextCommandLeavesFilesAndRowsInAgreement) {
    // The lone byte E9 is not valid UTF-8. The hex escape ends at the dot, which is no hex digit.
    const QStringList files{GetParam().byteName ? pathFromBytes("caf\xe9.bas") : QStringLiteral("A.bas"),
                            QStringLiteral("B.bas")};
    // A name that is no UTF-8 reaches another program's arguments only as bytes, which QProcess does not pass.
    const QStringList given = GetParam().byteName ? QStringList{QStringLiteral(".")} : files;
    const QByteArray a = module(1, "A");
    const QByteArray b = module(2, "B");
    writeFile(path(files[0]), a);
    writeFile(path(files[1]), b);
    const test::ProgramRun whole = numberAt(QStringLiteral("any"), 0, QStringLiteral("die"), given);
    ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    // Takes what follows the last "steps " on the error output, so an ending of "steps 42" gives
    // 42.
    const long steps = whole.err.section(QStringLiteral("steps "), -1).trimmed().toLong();
    // toLong gives 0 for text it cannot read; the loop below would then not run once and the test
    // would pass without killing anything.
    ASSERT_GT(steps, 10);

    for (long n = 1; n <= steps; ++n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        // Rows from the round before would otherwise be left without a file, as the sources are
        // set back to their unnumbered text.
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("Tallowin.mdb"))));
        makeStore();
        writeFile(path(files[0]), a);
        writeFile(path(files[1]), b);

        const test::ProgramRun killed = numberAt(QStringLiteral("any"), n, QStringLiteral("die"), given);
        // 99 shows that the run was ended at step n; a run that got to its end would give 0, as
        // the one above did.
        ASSERT_EQ(killed.exitCode, 99) << killed.err.toStdString();
        QStringList next = {GetParam().byCheck ? QStringLiteral("check") : QStringLiteral("number"),
                            QStringLiteral("--project=Demo")};
        next += given;
        const test::ProgramRun settled = tool(next);
        // No single code is asked for, because check also ends with 1 when it has findings to
        // list.
        ASSERT_NE(settled.exitCode, 3) << settled.err.toStdString();

        ASSERT_EQ(disagreement(files), "");
        // number finishes the work, so A0, B0 and B1 each have a row. After check the count
        // depends on how far the killed run had come, so agreement is all that is asked.
        if (!GetParam().byCheck) {
            EXPECT_EQ(rows().size(), 3u);
        }
    }
}

// Covers both ways of settling, each with a plain first name and with one that is no UTF-8.
INSTANTIATE_TEST_SUITE_P(Settled, KilledRunTest,
                         ::testing::Values(KillCase{"ByCheck", true, false}, KillCase{"ByNumber", false, false},
                                           KillCase{"ByteNameByCheck", true, true},
                                           KillCase{"ByteNameByNumber", false, true}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw
