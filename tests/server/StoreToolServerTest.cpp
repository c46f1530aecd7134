/*
 * Runs the trapwise-store program as a process of its own against a PostgreSQL server and checks
 * its exit codes, its output and the rows it leaves. Most of the tests go through tool(), which
 * waits for the program to end, while the test of the project lock starts it in the background
 * because it must act while the program waits. Which store a run uses depends on --store, on the
 * TRAPWISE_STORE setting, on Trapwise.ini and on the working folder, so the tests set these up
 * before each run that relies on them.
 */
#include "platform/Engine.h"
#include "store/Schema.h"
#include "store/StoreLocation.h"
#include "support/ProgramRun.h"
#include "support/ServerTest.h"
#include "support/StoreOfKind.h"
#include "support/StoreRows.h"

#include <QProcess>
#include <QTest>

namespace tw::test {
namespace {

using ToolRun = ProgramRun;

class StoreToolServerTest : public ServerTest {
protected:
    // The program runs in the test's folder, so a run without any store named finds the store file
    // there.
    ToolRun tool(const QStringList& args) { return runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(), args, 60000); }
    /// TRAPWISE_STORE of the tool's runs: a folder or a server, or unset when empty.
    void chooseStore(const QString& choice) { m_choice.choose(choice); }

private:
    StoreChoice m_choice;
};
TEST_F(StoreToolServerTest, CreateMakesTheTablesOnceAndNamesTheServerWithoutItsPassword) {
    // The password is part of the address for both runs, as success and failure each print a text
    // that names the server.
    const QString address = database() + QStringLiteral(" password=s3cr3t");
    const ToolRun first = tool({QStringLiteral("create"), QStringLiteral("--store"), address});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.startsWith(QStringLiteral("Created the empty store on the server '")))
        << first.out.toStdString();
    const ToolRun second = tool({QStringLiteral("create"), QStringLiteral("--store"), address});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("holds the tables already"))) << second.err.toStdString();
    // Both streams of both runs are searched, since the address could slip into a report as well
    // as into an error.
    for (const ToolRun& run : {first, second}) {
        EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("s3cr3t")));
    }
}

TEST_F(StoreToolServerTest, CopySaysOneRowAsOneRow) {
    insertRows(makeStore(), QStringLiteral("Billing"), {32767});
    // The copy does not make the tables, so a failed creation ends the test here and is not
    // mistaken for a failed copy.
    ASSERT_EQ(tool({QStringLiteral("create"), QStringLiteral("--store"), database()}).exitCode, 0);
    const ToolRun copy = tool({QStringLiteral("copy"), dir(), database()});
    // One table has 1 row and the other 0, so this one line checks the singular and the plural.
    EXPECT_TRUE(copy.out.startsWith(
        QStringLiteral("Copied 1 row of \"Custom Error Numbers\" and 0 rows of \"VB Error Codes\" from '")))
        << copy.out.toStdString();
}

TEST_F(StoreToolServerTest, CopyMovesAStoreToTheServerAndBackWithEveryRow) {
    const QString file = makeStore();
    insertRows(file, QStringLiteral("Billing"), {32767, 32766, 32760});
    insertRows(file, QStringLiteral("Shipping"), {32767});
    ASSERT_EQ(tool({QStringLiteral("create"), QStringLiteral("--store"), database()}).exitCode, 0);

    const ToolRun there = tool({QStringLiteral("copy"), dir(), database()});
    EXPECT_EQ(there.exitCode, 0) << there.err.toStdString();
    EXPECT_TRUE(there.out.startsWith(QStringLiteral("Copied 4 rows of \"Custom Error Numbers\" and 0 rows")))
        << there.out.toStdString();

    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("back"))));
    ASSERT_EQ(tool({QStringLiteral("create"), path(QStringLiteral("back"))}).exitCode, 0);
    const ToolRun back = tool({QStringLiteral("copy"), database(), path(QStringLiteral("back"))});
    EXPECT_EQ(back.exitCode, 0) << back.err.toStdString();

    const QStringList listing{QStringLiteral("list"), QStringLiteral("--format"), QStringLiteral("tsv")};
    // Names no store and so lists the file in the working folder, where the rows came from.
    const ToolRun before = tool(listing);
    const ToolRun after = tool(listing + QStringList{QStringLiteral("--store"), path(QStringLiteral("back"))});
    EXPECT_EQ(after.out, before.out);
    // Four rows and one line more. Two empty lists would also be equal, so the count makes sure
    // that there was something to compare.
    EXPECT_EQ(before.out.count(QLatin1Char('\n')), 5) << before.out.toStdString();

    // The server holds the four rows from the first copy, so a second one is refused instead of
    // doubling them.
    const ToolRun again = tool({QStringLiteral("copy"), dir(), database()});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("holds rows already"))) << again.err.toStdString();
}

TEST_F(StoreToolServerTest, WithoutAStoreGivenTheToolUsesTheOneTheWindowChooses) {
    const QString server = makeServerStore();
    // Three stores hold the same project and number and differ in the function name, so the name
    // that find prints tells which store was read.
    insertRow(server, sampleRecord(QStringLiteral("Demo"), 32767, QStringLiteral("OnServer")));
    insertRow(makeStore(), sampleRecord(QStringLiteral("Demo"), 32767, QStringLiteral("InFolder")));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("other"))));
    createStore(path(QStringLiteral("other/Tallowin.mdb")));
    insertRow(path(QStringLiteral("other/Tallowin.mdb")),
              sampleRecord(QStringLiteral("Demo"), 32767, QStringLiteral("InOther")));
    const QString other = path(QStringLiteral("other"));
    const QByteArray ini = "[Workgroup]\nWorkgroupUser=Clerk\n\n[Store]\nServer=" + server.toUtf8() + "\n";

    struct Choice {
        bool ini;
        QString environment;
        QStringList store; // what --store gets, if anything
        const char* found;
    };
    // The order of precedence, lowest first: the folder, then Trapwise.ini, then the environment,
    // then --store. With the ini naming the server and the environment naming the other folder,
    // for example, InOther is found; adding --store with the test's folder gives InFolder.
    const Choice choices[] = {
        {false, {}, {}, "InFolder"},
        {true, {}, {}, "OnServer"},
        {true, other, {}, "InOther"},
        {true, other, {QStringLiteral("--store"), dir()}, "InFolder"},
        {false, server, {QStringLiteral("--store"), other}, "InOther"},
        {false, other, {QStringLiteral("--store"), server}, "OnServer"},
    };
    for (const Choice& c : choices) {
        if (c.ini) {
            writeFile(windir() + QStringLiteral("/Trapwise.ini"), ini);
        } else {
            // The cases share one settings folder, so the ini of an earlier case has to go, or the
            // fifth case would still run with the one written for the fourth.
            QFile::remove(windir() + QStringLiteral("/Trapwise.ini"));
        }
        chooseStore(c.environment);
        const ToolRun run = tool(QStringList{QStringLiteral("find"), QStringLiteral("32767")} + c.store);
        EXPECT_EQ(run.exitCode, 0) << c.found << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QLatin1String(c.found))) << c.found << ": " << run.out.toStdString();
    }
}

TEST_F(StoreToolServerTest, CompactWorksOnTheServerGivenWhateverTheSettingsChoose) {
    const QString server = makeServerStore();
    insertRows(server, QStringLiteral("Billing"), {32767, 32766, 32765});
    // The store the setting names cannot be compacted: a leftover copy stands beside it.
    makeStore();
    // Makes the wrong choice visible: if compact went to the store of the setting and not to the
    // one given, it would stop at this file and the exit code would not be 0.
    writeFile(path(QStringLiteral("Tempowin.mdb")), "left over");
    chooseStore(dir());

    const ToolRun run = tool({QStringLiteral("compact"), QStringLiteral("--store"), server + " password=s3cr3t"});

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // shown() is the name of the store as the program prints it; it is taken from the address
    // without the password, so the text must match it although the run was given one.
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Compacted '") + storeAt(server).shown() + QStringLiteral("': ")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral(" bytes before, "))) << run.out.toStdString();
    EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("s3cr3t")));
    EXPECT_EQ(countAllRows(server), 3);
}

TEST_F(StoreToolServerTest, NumberWaitsForAWindowSavingTheSameProjectAndTakesTheNextNumber) {
    const QString server = makeServerStore();
    writeFile(path(QStringLiteral("Lf.bas")), "Function A() As Long\n    A = 1\nEnd Function\n");
    // A window in the middle of its save: it holds the project's lock and has written its new row.
    engine::Database window = engine::Database::open(server);
    // Opened before the lock is taken, so that the lock and the new row both last until commit()
    // below.
    engine::Transaction saving(window);
    // The folded form of "Demo". The tool has to arrive at the same name from --project=Demo, or
    // the two would not meet.
    window.lockName(QStringLiteral("demo"));
    const CustErrRecord saved = sampleRecord(QStringLiteral("Demo"), 32767, QStringLiteral("Saved"));
    window.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], [CustFunctionName]) "
                                  "VALUES (?1, ?2, ?3)"),
                   {saved.Project, saved.CustErrNum, Variant(saved.CustFunctionName)});

    // Started without waiting for its end: the tool cannot finish until the lock is released, and
    // that is done further down by this same test.
    QProcess numbering;
    numbering.setWorkingDirectory(dir());
    numbering.start(QStringLiteral(TRAPWISE_STORE_EXE), {QStringLiteral("number"), QStringLiteral("--project=Demo"),
                                                         QStringLiteral("--store"), server, QStringLiteral("Lf.bas")});
    const engine::pg::PgConnection watch = connect();
    // True once exactly one session of this test's database waits for a lock, which can only be
    // the tool's. The watching connection is a third one, outside the saving transaction.
    const auto waiting = [&] {
        return watch
                   .exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                        "AND wait_event_type = 'Lock'"))
                   .value(0, 0) == Variant(1);
    };
    ASSERT_TRUE(QTest::qWaitFor(waiting, 30000)) << "the number command never waited";
    // Committed only after the wait was seen; earlier, the tool might find the lock free and prove
    // nothing. The commit also lets the tool see the row with 32767.
    saving.commit();
    ASSERT_TRUE(numbering.waitForFinished(30000));

    EXPECT_EQ(numbering.exitCode(), 0) << numbering.readAllStandardError().toStdString();
    // The saved row took 32767, so the next number down is 32766. It must be both in the source
    // text and in the store; a tool that read before the wait would have picked 32767 again.
    EXPECT_TRUE(readFile(path(QStringLiteral("Lf.bas"))).contains("On Error GoTo err_32766\n"));
    EXPECT_EQ(countRows(server, QStringLiteral("Demo"), 32767), 1);
    EXPECT_EQ(countRows(server, QStringLiteral("Demo"), 32766), 1);
}

} // namespace
} // namespace tw::test
