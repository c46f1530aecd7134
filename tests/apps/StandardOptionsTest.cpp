/*
 * Starts the built programs as child processes and checks their output, their exit code and the
 * files they leave. A shared fixture confines each run to the test's folder and returns what came
 * of it; the parameterised suites feed it tables of options and of VB.INI contents. Runs with a
 * standard option must leave the folder as it was, while plain runs of the add-in must enter it in
 * VB.INI, under WINDIR or, without that, below the home folder.
 */
#include "support/TempDirTest.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <ostream>

namespace tw::test {
namespace {

// The defaults describe a run that did not end. The exit code means something only when finished
// is true, so the tests assert that first.
struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Every file and folder below root, so a test sees anything a program left there.
QStringList entriesBelow(const QString& root) {
    QStringList found;
    // Hidden is needed to see a folder such as .config, where a program would write when WINDIR is
    // unset.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << it.next().mid(root.size());
    }
    // QDirIterator promises no order, and two lists are compared as a whole.
    found.sort();
    return found;
}

enum class Windir { Set, Unset };

// name becomes the test's name, program is the name expected in the output, and executable is the
// path that is started.
struct Invocation {
    const char* name;
    const char* program;
    const char* executable;
    const char* option;
    Windir windir;
};

// Otherwise GoogleTest would print the struct's bytes, pointers included, which can change from
// run to run.
void PrintTo(const Invocation& c, std::ostream* os) {
    *os << c.name;
}

// Runs a program in the test's directory, which is also its home; WINDIR is the test's or unset.
class ProgramRunTest : public TempDirTest {
protected:
    ProgramRun runProgram(const QString& executable, const QStringList& args, Windir mode) {
        // Starts from the caller's environment, so things like PATH stay, and then replaces what
        // could lead a program out of the test's folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir());
        // A value inherited from the caller would take precedence over HOME and send VB.INI to a
        // folder outside the test.
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // With this platform plugin Qt needs no display, so the programs run on a machine without
        // a screen and show no window.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (mode == Windir::Set) {
            env.insert(QStringLiteral("WINDIR"), windir());
        } else {
            env.remove(QStringLiteral("WINDIR"));
        }
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir());
        process.start(executable, args);
        ProgramRun run;
        // A program that ignores the option may open its window and wait: the bound ends it.
        run.finished = process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit;
        if (!run.finished) {
            process.kill();
            // kill does not wait for the end; this does, so the process is gone before its output
            // is collected and the QProcess is destroyed.
            process.waitForFinished();
        }
        run.exitCode = process.exitCode();
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
};

class StandardOptionsTest : public ProgramRunTest, public ::testing::WithParamInterface<Invocation> {};

TEST_P(StandardOptionsTest, PrintsItsTextAndEndsWithoutTouchingAnyFile) {
    const Invocation& c = GetParam();
    // Taken after SetUp, so whatever the fixture itself has put in the folder is in both lists.
    const QStringList before = entriesBelow(dir());

    const ProgramRun run = runProgram(QString::fromUtf8(c.executable), {QString::fromUtf8(c.option)}, c.windir);

    ASSERT_TRUE(run.finished) << c.program << " did not end";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // A null QString equals an empty one. Even a warning on standard error fails the test.
    EXPECT_EQ(run.err, QString());
    const QString program = QString::fromUtf8(c.program);
    // Wrapped so that the texts are compared; == on two const char* would compare addresses.
    if (QLatin1String(c.option) == QLatin1String("--version")) {
        EXPECT_EQ(run.out, program + QLatin1Char(' ') + QStringLiteral(TRAPWISE_VERSION) + QLatin1Char('\n'));
    } else {
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage:"))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(program + QLatin1Char(' '))) << run.out.toStdString();
    }
    EXPECT_EQ(entriesBelow(dir()), before);
}

// Builds 3 x 2 x 2 = 12 cases: each program with --help and --version, with WINDIR set and unset.
// The table of names is indexed in that order, so names[1][1][0] is HostVersion and its rows must
// follow the order of programs.
std::vector<Invocation> invocations() {
    std::vector<Invocation> cases;
    const std::pair<const char*, const char*> programs[] = {
        {"trapwise", TRAPWISE_EXE}, {"trapwise-host", TRAPWISE_HOST_EXE}, {"trapwise-store", TRAPWISE_STORE_EXE}};
    // Names spelt out, so CTest shows words.
    static const char* const names[3][2][2] = {
        {{"TrapwiseHelp", "TrapwiseHelpNoWindir"}, {"TrapwiseVersion", "TrapwiseVersionNoWindir"}},
        {{"HostHelp", "HostHelpNoWindir"}, {"HostVersion", "HostVersionNoWindir"}},
        {{"StoreHelp", "StoreHelpNoWindir"}, {"StoreVersion", "StoreVersionNoWindir"}}};
    for (int p = 0; p < 3; ++p) {
        for (int o = 0; o < 2; ++o) {
            for (int w = 0; w < 2; ++w) {
                cases.push_back({names[p][o][w], programs[p].first, programs[p].second, o == 0 ? "--help" : "--version",
                                 w == 0 ? Windir::Set : Windir::Unset});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Programs, StandardOptionsTest, ::testing::ValuesIn(invocations()),
                         [](const ::testing::TestParamInfo<Invocation>& info) { return std::string(info.param.name); });

// The contrast that shows the check above can see a write: with no arguments the add-in still
// enters itself in VB.INI, wherever that lies.
TEST_F(ProgramRunTest, TrapwiseWithoutArgumentsStillRegistersItself) {
    const ProgramRun run = runProgram(QStringLiteral(TRAPWISE_EXE), {}, Windir::Set);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(readIni().contains("Trapwise.ErrLogEvents=0")) << readIni().toStdString();

    // The first run wrote to the folder WINDIR named. This one has no WINDIR and must fall back to
    // a folder below HOME, which is the test's own.
    const ProgramRun unset = runProgram(QStringLiteral(TRAPWISE_EXE), {}, Windir::Unset);
    ASSERT_TRUE(unset.finished);
    EXPECT_TRUE(readFile(path(QStringLiteral(".config/trapwise-host/VB.INI"))).contains("Trapwise.ErrLogEvents=0"));
}

struct EntryRun {
    const char* name;
    QByteArray iniBefore; // empty: no VB.INI
    QStringList args;
    const char* says; // on standard output, after the VB.INI's path; "" for nothing at all
    QByteArray iniAfter;
};

void PrintTo(const EntryRun& c, std::ostream* os) {
    *os << c.name;
}

class TrapwiseSaysTest : public ProgramRunTest, public ::testing::WithParamInterface<EntryRun> {};

// The output, the standard error and the whole VB.INI are compared exactly, so a quiet run is
// shown to do the same work as one that speaks.
TEST_P(TrapwiseSaysTest, SaysWhatItDidOnStandardOutputUnlessQuiet) {
    const EntryRun& c = GetParam();
    if (!c.iniBefore.isEmpty()) {
        writeIni(c.iniBefore);
    }

    const ProgramRun run = runProgram(QStringLiteral(TRAPWISE_EXE), c.args, Windir::Set);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // arg() is called only on a text that has a %1; on an empty one Qt would print a warning.
    const QString expected =
        *c.says == '\0' ? QString() : QString::fromUtf8(c.says).arg(windir() + QStringLiteral("/VB.INI"));
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, QString());
    EXPECT_EQ(readIni(), c.iniAfter);
}

const QByteArray kEntered = "[Add-Ins32]\nTrapwise.ErrLogEvents=0\n";
const QByteArray kTickedEntry = "[Add-Ins32]\nTrapwise.ErrLogEvents=1\n";
// Compared word for word after the path is filled in, so a change to the program's message has to
// be made here as well.
const char* const kEnteredSays = "Entered Trapwise in %1, unticked: tick it in the host's Add-In Manager.\n";
const char* const kThereSays =
    "Trapwise is already entered in %1; it was left as it was. Tick it in the host's Add-In Manager if it is not "
    "ticked.\n";

// The two quiet cases repeat the first two with the same VB.INI before and after. One uses --quiet
// and the other -q, so both spellings are covered.
INSTANTIATE_TEST_SUITE_P(
    Runs, TrapwiseSaysTest,
    ::testing::Values(EntryRun{"Entered", {}, {}, kEnteredSays, kEntered},
                      EntryRun{"AlreadyThere", kTickedEntry, {}, kThereSays, kTickedEntry},
                      EntryRun{"QuietEntered", {}, {QStringLiteral("--quiet")}, "", kEntered},
                      EntryRun{"QuietAlreadyThere", kTickedEntry, {QStringLiteral("-q")}, "", kTickedEntry}),
    [](const ::testing::TestParamInfo<EntryRun>& info) { return std::string(info.param.name); });

// The arguments must be judged before anything is written: the run ends with code 2, names the
// argument, and leaves no VB.INI, although a run without arguments would have created one.
TEST_F(ProgramRunTest, TrapwiseRefusesAnArgumentItDoesNotKnowAndWritesNothing) {
    const ProgramRun run = runProgram(QStringLiteral(TRAPWISE_EXE), {QStringLiteral("--loud")}, Windir::Set);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("unknown argument '--loud'"))) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(iniPath()));
}

} // namespace
} // namespace tw::test
