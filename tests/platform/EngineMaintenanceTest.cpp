#include "platform/Engine.h"
#include "platform/Failure.h"
#include "support/TempDirTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <ostream>

namespace tw::engine {
namespace {

using test::failureOf;
using test::readFile;
using test::writeFile;

/// What SQLite itself says of a file, through a handle of its own.
struct RawFacts {
    QStringList integrity;
    int pageSize = 0;
    int indexRoot = 0;
    int tableRoot = 0;
};

RawFacts rawFacts(const QString& file) {
    RawFacts facts;
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    auto each = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db.get(), sql, -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            row(s);
        }
        sqlite3_finalize(s);
    };
    each("PRAGMA integrity_check", [&](sqlite3_stmt* s) {
        facts.integrity << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    });
    each("PRAGMA page_size", [&](sqlite3_stmt* s) { facts.pageSize = sqlite3_column_int(s, 0); });
    each("SELECT name, rootpage FROM sqlite_schema", [&](sqlite3_stmt* s) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        if (name == QLatin1String("Project and number")) {
            facts.indexRoot = sqlite3_column_int(s, 1);
        } else if (name == QLatin1String("Custom Error Numbers")) {
            facts.tableRoot = sqlite3_column_int(s, 1);
        }
    });
    return facts;
}

/// Another program holding the store open through this layer, until its input is closed.
class Holder {
public:
    explicit Holder(const QString& store) { m_process.start(QStringLiteral(TRAPWISE_HOLD_STORE_EXE), {store}); }
    ~Holder() { release(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool ready() {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000)) {
                return false;
            }
        }
        return m_process.readLine().trimmed() == "ready";
    }
    bool release() {
        if (m_process.state() == QProcess::NotRunning) {
            return m_process.exitCode() == 0;
        }
        m_process.closeWriteChannel();
        return m_process.waitForFinished(30000) && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

class MaintenanceTest : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        m_store = makeStore();
        Database db = Database::open(m_store);
        for (int i = 0; i < 20; ++i) {
            db.Execute(
                QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], "
                               "[CustFunctionName]) VALUES (?1, ?2, ?3)"),
                {Variant(i < 10 ? "Alpha" : "Bravo"), Variant(32767 - i), Variant(QStringLiteral("fn%1").arg(i))});
        }
    }

    long rows(const QString& file) {
        Database db = Database::open(file);
        return db.OpenRecordset(QStringLiteral("Custom Error Numbers")).RecordCount();
    }

    /// Changes one byte of the given page where needle first occurs on it, or at offset.
    void damagePage(int page, const QByteArray& needle, int offset, char value) {
        const RawFacts facts = rawFacts(m_store);
        QByteArray bytes = readFile(m_store);
        const qsizetype start = qsizetype(page - 1) * facts.pageSize;
        qsizetype at = start + offset;
        if (!needle.isEmpty()) {
            at = bytes.indexOf(needle, start) + offset;
            ASSERT_GE(at, start);
            ASSERT_LT(at, start + facts.pageSize);
        }
        bytes[at] = value;
        writeFile(m_store, bytes);
    }

    QString m_store;
    DBEngine m_engine;
};

TEST_F(MaintenanceTest, CompactWritesAConsistentCopyAndLeavesTheSource) {
    const QString copy = path(QStringLiteral("Tempowin.mdb"));
    const QByteArray before = readFile(m_store);

    m_engine.CompactDatabase(m_store, copy);

    EXPECT_EQ(readFile(m_store), before);
    EXPECT_EQ(rows(copy), 20);
    EXPECT_EQ(rawFacts(copy).integrity, QStringList{QStringLiteral("ok")});
}

TEST_F(MaintenanceTest, CompactIntoAnExistingFileFailsAndChangesNeither) {
    const QString copy = path(QStringLiteral("Tempowin.mdb"));
    writeFile(copy, "left over from an earlier run");
    const QByteArray store = readFile(m_store);

    const QString text = failureOf([&] { m_engine.CompactDatabase(m_store, copy); });

    EXPECT_TRUE(text.contains(copy)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("already exists"))) << text.toStdString();
    EXPECT_EQ(readFile(copy), QByteArray("left over from an earlier run"));
    EXPECT_EQ(readFile(m_store), store);
}

TEST_F(MaintenanceTest, AMissingStoreFailsClearlyAndCreatesNothing) {
    const QString missing = path(QStringLiteral("Gone.mdb"));
    const QStringList before = QDir(dir()).entryList(QDir::Files);
    const QString expected = QStringLiteral("Could not find file '%1'.").arg(missing);

    EXPECT_EQ(failureOf([&] { m_engine.RepairDatabase(missing); }), expected);
    EXPECT_EQ(failureOf([&] { m_engine.CompactDatabase(missing, path(QStringLiteral("Tempowin.mdb"))); }), expected);
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files), before);
}

enum class Operation { Repair, Compact };

void PrintTo(Operation op, std::ostream* os) {
    *os << (op == Operation::Repair ? "repair" : "compact");
}

class HeldStoreTest : public MaintenanceTest, public ::testing::WithParamInterface<Operation> {
protected:
    void run() {
        if (GetParam() == Operation::Repair) {
            m_engine.RepairDatabase(m_store);
        } else {
            m_engine.CompactDatabase(m_store, path(QStringLiteral("Tempowin.mdb")));
        }
    }
    QString held() const {
        return QStringLiteral("The store '%1' is open in another window or program; close it there and try again.")
            .arg(m_store);
    }
};

TEST_P(HeldStoreTest, IsRefusedWhileThisProcessHoldsTheStore) {
    Database other = Database::open(m_store);
    const QByteArray before = readFile(m_store);

    EXPECT_EQ(failureOf([&] { run(); }), held());
    EXPECT_EQ(readFile(m_store), before);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Tempowin.mdb"))));

    other.Close();
    EXPECT_NO_THROW(run());
}

TEST_P(HeldStoreTest, IsRefusedWhileAnotherProcessHoldsTheStore) {
    Holder holder(m_store);
    ASSERT_TRUE(holder.ready());

    EXPECT_EQ(failureOf([&] { run(); }), held());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Tempowin.mdb"))));

    ASSERT_TRUE(holder.release());
    EXPECT_NO_THROW(run());
}

INSTANTIATE_TEST_SUITE_P(Both, HeldStoreTest, ::testing::Values(Operation::Repair, Operation::Compact),
                         [](const auto& info) {
                             return std::string(info.param == Operation::Repair ? "Repair" : "Compact");
                         });

TEST_F(MaintenanceTest, RepairMendsDamageConfinedToAnIndex) {
    damagePage(rawFacts(m_store).indexRoot, "Alpha", 4, 'b'); // "Alphb" keeps the index in order
    ASSERT_NE(rawFacts(m_store).integrity, QStringList{QStringLiteral("ok")});

    m_engine.RepairDatabase(m_store);

    EXPECT_EQ(rawFacts(m_store).integrity, QStringList{QStringLiteral("ok")});
    Database db = Database::open(m_store);
    Recordset alpha = db.OpenRecordset(
        Query::tableRows(QStringLiteral("Custom Error Numbers"), QStringLiteral("WHERE [Project] = ?1"), {"Alpha"}));
    EXPECT_EQ(alpha.RecordCount(), 10);
}

TEST_F(MaintenanceTest, RepairRefusesDamagedTableDataAndLeavesTheFile) {
    damagePage(rawFacts(m_store).tableRoot, QByteArray(), 2, 0x10); // a free block where none can be
    const QByteArray damaged = readFile(m_store);

    const QString text = failureOf([&] { m_engine.RepairDatabase(m_store); });

    EXPECT_TRUE(text.startsWith(QStringLiteral("The store '%1' is damaged and cannot be repaired: ").arg(m_store)))
        << text.toStdString();
    EXPECT_EQ(readFile(m_store), damaged);
}

TEST_F(MaintenanceTest, ACompactedStoreKeepsItsRowsWhenRenamedIntoPlace) {
    const QString copy = path(QStringLiteral("Tempowin.mdb"));
    m_engine.RepairDatabase(m_store);
    m_engine.CompactDatabase(m_store, copy);
    ASSERT_TRUE(QFile::remove(m_store));
    ASSERT_TRUE(QFile::rename(copy, m_store));

    EXPECT_EQ(rows(m_store), 20);
}

} // namespace
} // namespace tw::engine

namespace tw::engine {
namespace {

TEST_F(MaintenanceTest, AHeldLockKeepsOthersOutFromRepairToRename) {
    {
        const StoreLock held = m_engine.LockStore(m_store);
        // Nobody else can take the store, not even this process through another door.
        EXPECT_EQ(failureOf([&] { m_engine.LockStore(m_store); }),
                  QStringLiteral("The store '%1' is open in another window or program; close it there and try again.")
                      .arg(m_store));
        EXPECT_NE(failureOf([&] { m_engine.RepairDatabase(m_store); }), QStringLiteral("<no failure>"));
        // The holder itself repairs and compacts under its lock.
        m_engine.RepairDatabase(m_store, held);
        m_engine.CompactDatabase(m_store, path(QStringLiteral("Tempowin.mdb")), held);
        EXPECT_EQ(rows(path(QStringLiteral("Tempowin.mdb"))), 20);
        // A lock is for its own store only.
        EXPECT_NE(failureOf([&] { m_engine.RepairDatabase(path(QStringLiteral("Tempowin.mdb")), held); }),
                  QStringLiteral("<no failure>"));
    }
    EXPECT_EQ(rows(m_store), 20);
}

} // namespace
} // namespace tw::engine
