#include "platform/Engine.h"
#include "store/ProjectSpelling.h"
#include "support/LineProcess.h"
#include "support/ServerTest.h"
#include "support/StoreOfKind.h"
#include "support/StoreRows.h"

#include <QProcess>
#include <QTest>

#include <map>
#include <memory>
#include <ostream>

namespace tw::test {
namespace {

// Two spellings of one project: full case folding makes "ß" and "SS" one name, the server's own
// lower() does not.
const QString kStored = QStringLiteral("Straße");
const QString kShouted = QStringLiteral("STRASSE");

/// The number command in a process of its own, on the test's server.
class Numbering {
public:
    Numbering(const QString& dir, const QString& server, const QString& project, const QString& file) {
        m_process.setWorkingDirectory(dir);
        m_process.start(QStringLiteral(TRAPWISE_STORE_EXE), {QStringLiteral("number"), QStringLiteral("--project"),
                                                             project, QStringLiteral("--store"), server, file});
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    /// Its exit status, or -1 when it does not end in time; its messages follow in errors().
    int finish() { return m_process.waitForFinished(60000) ? m_process.exitCode() : -1; }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

class ProjectLockTest : public ServerTest {
protected:
    /// How many of the database's sessions wait for a lock now.
    int waitingSessions() const {
        return static_cast<int>(watcher()
                                    .exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                                         "current_database() AND wait_event_type = 'Lock'"))
                                    .value(0, 0)
                                    .toInteger());
    }
    /// Every row: number → its project's spelling, each number as often as it is held.
    std::multimap<std::int64_t, QString> rows() const {
        std::multimap<std::int64_t, QString> all;
        const engine::pg::PgResult r =
            watcher().exec(QStringLiteral("SELECT \"CustErrNum\", \"Project\" FROM \"Custom Error Numbers\""));
        for (int i = 0; i < r.rowCount(); ++i) {
            all.emplace(r.value(i, 0).toInteger(), r.value(i, 1).toText());
        }
        return all;
    }

private:
    const engine::pg::PgConnection& watcher() const {
        if (!m_watcher) {
            m_watcher = std::make_unique<engine::pg::PgConnection>(connect());
        }
        return *m_watcher;
    }
    mutable std::unique_ptr<engine::pg::PgConnection> m_watcher;
};

TEST_F(ProjectLockTest, NumberWaitsForAWindowSavingTheProjectInAnotherSpellingAndTakesTheNextNumber) {
    const QString server = makeServerStore();
    insertRow(server, sampleRecord(kStored, 32767, QStringLiteral("Old")));
    writeFile(path(QStringLiteral("Lf.bas")), "Function A() As Long\n    A = 1\nEnd Function\n");
    const StoreChoice choice(server);

    // The window's own save, held inside its transaction after its look-up.
    LineProcess window(QStringLiteral(TRAPWISE_SAVE_PAIR_EXE),
                       {kShouted, QStringLiteral("Saved"), QStringLiteral("--hold")}, {30000, 30000, 60000});
    ASSERT_EQ(window.next(), QStringLiteral("ready")) << window.errors().toStdString();
    window.send("enter");
    ASSERT_EQ(window.next(), QStringLiteral("numbered 32766")) << window.errors().toStdString();
    window.send("save");
    ASSERT_EQ(window.next(), QStringLiteral("holding")) << window.errors().toStdString();

    Numbering number(dir(), server, kStored, QStringLiteral("Lf.bas"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return waitingSessions() == 1 || !number.running(); }, 30000));
    ASSERT_TRUE(number.running()) << "number did not wait for the save: " << number.errors().toStdString();
    window.send("release");
    EXPECT_EQ(window.next(), QStringLiteral("saved 32766")) << window.errors().toStdString();

    EXPECT_EQ(number.finish(), 0) << number.errors().toStdString();
    EXPECT_TRUE(readFile(path(QStringLiteral("Lf.bas"))).contains("On Error GoTo err_32765\n"));
    const std::multimap<std::int64_t, QString> expected{{32765, kStored}, {32766, kStored}, {32767, kStored}};
    EXPECT_EQ(rows(), expected);
}

TEST_F(ProjectLockTest, TwoFirstNumberRunsInTwoSpellingsTakeEveryNumberOnceUnderOneSpelling) {
    const QString server = makeServerStore();
    const QByteArray module = "Sub A()\n    Beep\nEnd Sub\nSub B()\n    Beep\nEnd Sub\n";
    writeFile(path(QStringLiteral("One.bas")), module);
    writeFile(path(QStringLiteral("Two.bas")), module);

    // Both runs start while the table cannot be read, so that each reaches its look-up before
    // either has written; the lock of the project is all that can keep them apart then.
    engine::pg::PgConnection blocker = connect();
    blocker.exec(QStringLiteral("BEGIN"));
    blocker.exec(QStringLiteral("LOCK TABLE \"Custom Error Numbers\" IN ACCESS EXCLUSIVE MODE"));
    Numbering first(dir(), server, kStored, QStringLiteral("One.bas"));
    Numbering second(dir(), server, kShouted, QStringLiteral("Two.bas"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return waitingSessions() == 2 || !first.running() || !second.running(); }, 30000));
    blocker.exec(QStringLiteral("COMMIT"));

    EXPECT_EQ(first.finish(), 0) << first.errors().toStdString();
    EXPECT_EQ(second.finish(), 0) << second.errors().toStdString();
    const std::multimap<std::int64_t, QString> held = rows();
    ASSERT_EQ(held.size(), 4U);
    const QString spelling = held.begin()->second;
    std::int64_t expected = 32764;
    for (const auto& [number, project] : held) {
        EXPECT_EQ(number, expected++) << "every number once";
        EXPECT_EQ(project, spelling) << "one spelling";
    }
}

/// A writer of the project that meets its lock held by another client, which never lets it go.
struct HeldLockCase {
    const char* name;
    bool window; // the window's save, else the number command
    friend void PrintTo(const HeldLockCase& c, std::ostream* os) { *os << c.name; }
};

const HeldLockCase kHeldLockCases[] = {{"NumberCommand", false}, {"WindowSave", true}};

class HeldLockTest : public ProjectLockTest, public ::testing::WithParamInterface<HeldLockCase> {};

TEST_P(HeldLockTest, AWaitForAHeldProjectEndsInUseWithNothingChanged) {
    const QString server = makeServerStore();
    const QByteArray module = "Function A() As Long\n    A = 1\nEnd Function\n";
    writeFile(path(QStringLiteral("Lf.bas")), module);
    const StoreChoice choice(server);
    engine::Database holder = engine::Database::open(server);
    engine::Transaction held(holder);
    lockProject(holder, Variant(kStored));
    storedProjectSpelling(holder, Variant(kStored)); // the lock rides with the next statement

    QString errors;
    if (GetParam().window) {
        LineProcess window(QStringLiteral(TRAPWISE_SAVE_PAIR_EXE), {kShouted, QStringLiteral("Saved")},
                           {30000, 30000, 30000});
        ASSERT_EQ(window.next(), QStringLiteral("ready")) << window.errors().toStdString();
        window.send("enter");
        ASSERT_EQ(window.next(), QStringLiteral("numbered 32767")) << window.errors().toStdString();
        window.send("save");
        // The failure's box, then the outcome.
        EXPECT_EQ(window.next(), QStringLiteral("asked"));
        EXPECT_EQ(window.next(), QStringLiteral("failed"));
        errors = window.errors();
    } else {
        Numbering numbering(dir(), server, kShouted, QStringLiteral("Lf.bas"));
        EXPECT_GT(numbering.finish(), 0);
        errors = numbering.errors();
        EXPECT_EQ(readFile(path(QStringLiteral("Lf.bas"))), module);
    }
    EXPECT_TRUE(errors.contains(QStringLiteral("is in use by another program"))) << errors.toStdString();
    EXPECT_TRUE(rows().empty());
}

INSTANTIATE_TEST_SUITE_P(Writers, HeldLockTest, ::testing::ValuesIn(kHeldLockCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::test
