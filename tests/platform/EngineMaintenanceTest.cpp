/*
 * Tests repairing and compacting a SQLite store file, both into a separate copy and in place. A
 * fixture fills a store in a temporary folder; tests then damage bytes, leave files or folders
 * behind, hold locks from another process or write at chosen steps, and run the engine. Results
 * are judged by raw bytes, SQLite's own integrity check, the rows with their rowids and the
 * folder's listing. A refused operation must leave the store's contents as they were, apart from
 * what another connection wrote.
 */
#include "platform/Engine.h"
#include "platform/Failure.h"
#include "support/StoreHolder.h"
#include "support/TempDirTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tw::engine {
namespace {

using test::failureOf;
using test::readFile;
using test::writeFile;

/// What SQLite itself says of a file, through a handle of its own.
struct RawFacts {
    // Holds the single entry ok for a sound file, otherwise the problems found; it stays empty if
    // the check could not run.
    QStringList integrity;
    int pageSize = 0;
    // Root page numbers count from 1; 0 means that the name was not found in the schema.
    int indexRoot = 0;
    int tableRoot = 0;
};

RawFacts rawFacts(const QString& file) {
    RawFacts facts;
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // SQLite usually hands back a handle even when opening fails, and it still has to be closed;
    // unique_ptr skips the close if the handle is null.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    // Runs one statement and passes each row to the callback. If the statement cannot be prepared,
    // s stays null, the step returns an error instead of a row, and the facts keep their defaults.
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

// Gives each test a store with 20 rows: ten Alpha rows numbered 32767 down to 32758 and ten Bravo
// rows from 32757 down to 32748.
class MaintenanceTest : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        m_store = makeStore();
        // This Database ends with SetUp, so a test that edits the file's bytes does so without
        // this connection.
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
        // The page size comes from the file. Pages are numbered from 1, so with 4096-byte pages,
        // page 3 starts at 2 * 4096 = 8192.
        const RawFacts facts = rawFacts(m_store);
        QByteArray bytes = readFile(m_store);
        const qsizetype start = qsizetype(page - 1) * facts.pageSize;
        qsizetype at = start + offset;
        if (!needle.isEmpty()) {
            at = bytes.indexOf(needle, start) + offset;
            // A needle that is absent gives -1 plus the offset, for example 3 for offset 4, which
            // lies before the start of any page but the first. The second check rejects a match on
            // a later page. A failed check leaves only this helper, not the calling test.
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
    // Both paths go into one arg call, which fills the places in a single pass, so a percent sign
    // within a path is not taken for a place.
    const QString expected = QStringLiteral("Could not find file '%1'. To make an empty store in that folder, run: "
                                            "trapwise-store create '%2'")
                                 .arg(missing, dir());

    EXPECT_EQ(failureOf([&] { m_engine.RepairDatabase(missing); }), expected);
    EXPECT_EQ(failureOf([&] { m_engine.CompactDatabase(missing, path(QStringLiteral("Tempowin.mdb"))); }), expected);
    EXPECT_EQ(failureOf([&] { m_engine.CompactInPlace(missing, path(QStringLiteral("Tempowin.mdb"))); }), expected);
    // SQLite can create a file when it opens a missing one; the unchanged listing rules that out
    // for the three calls.
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files), before);
}

TEST_F(MaintenanceTest, RepairMendsDamageConfinedToAnIndex) {
    // The change affects the index's copy of the value; the table row still says Alpha, which is
    // what makes a rebuild possible.
    damagePage(rawFacts(m_store).indexRoot, "Alpha", 4, 'b'); // "Alphb" keeps the index in order
    ASSERT_NE(rawFacts(m_store).integrity, QStringList{QStringLiteral("ok")});

    m_engine.RepairDatabase(m_store);

    EXPECT_EQ(rawFacts(m_store).integrity, QStringList{QStringLiteral("ok")});
    Database db = Database::open(m_store);
    // A lookup by project may go through the index, where the altered entry would be missed and
    // give nine rows instead of ten.
    Recordset alpha = db.OpenRecordset(
        Query::tableRows(QStringLiteral("Custom Error Numbers"), QStringLiteral("WHERE [Project] = ?1"), {"Alpha"}));
    EXPECT_EQ(alpha.RecordCount(), 10);
}

TEST_F(MaintenanceTest, RepairRefusesDamagedTableDataAndLeavesTheFile) {
    // Bytes 1 and 2 of a b-tree page's header give the offset of its first free block. Writing
    // 0x10 into byte 2 makes that field point to offset 16, among the header and cell pointers, so
    // the table's own page is malformed and no index rebuild can mend it.
    damagePage(rawFacts(m_store).tableRoot, QByteArray(), 2, 0x10); // a free block where none can be
    const QByteArray damaged = readFile(m_store);

    const QString text = failureOf([&] { m_engine.RepairDatabase(m_store); });

    EXPECT_TRUE(text.startsWith(QStringLiteral("The store '%1' is damaged and cannot be repaired: ").arg(m_store)))
        << text.toStdString();
    EXPECT_EQ(readFile(m_store), damaged);
}

/// Every row of "Custom Error Numbers" with its rowid, in rowid order.
QStringList storedRows(const QString& file) {
    Database db = Database::open(file);
    Recordset rs = db.OpenRecordset(Query::readOnly(
        QStringLiteral("SELECT rowid AS [id], [Project], [CustErrNum], [CustFunctionName] FROM [Custom Error Numbers] "
                       "ORDER BY rowid")));
    // A null becomes an empty string, so a row without a function name ends in a space after its
    // number.
    const auto text = [&](const char* field) {
        const Variant v = rs.Field(QString::fromLatin1(field));
        return v.isNull() ? QString() : v.toText();
    };
    QStringList rows;
    for (; !rs.AtEOF(); rs.MoveNext()) {
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(text("id"), text("Project"), text("CustErrNum"), text("CustFunctionName"));
    }
    return rows;
}

QString inUse(const QString& store) {
    return QStringLiteral("The store '%1' is in use by another program; try again in a moment.").arg(store);
}

class InPlaceTest : public MaintenanceTest {
protected:
    void SetUp() override {
        MaintenanceTest::SetUp();
        // Rows of both tables on interleaved pages, then gaps, so that the compaction moves pages.
        Database db = Database::open(m_store);
        // Numbers 1000 to 1059 get a 300-character function name, and each sixth turn, ten in
        // total, adds a 2000-character row to the other table between them.
        for (int i = 0; i < 60; ++i) {
            db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], "
                                      "[CustFunctionName]) VALUES ('Charlie', ?1, printf('%.300c', 'f'))"),
                       {Variant(1000 + i)});
            if (i % 6 == 0) {
                db.Execute(QStringLiteral("INSERT INTO [VB Error Codes] ([VBErrorCode], [VBErrorText]) "
                                          "VALUES (?1, printf('%.2000c', 'x'))"),
                           {Variant(i)});
            }
        }
        // Leaves one of the ten rows, the one with code 0, and frees the space of the rest.
        db.Execute(QStringLiteral("DELETE FROM [VB Error Codes] WHERE [VBErrorCode] > 0"));
        // Removes 7 of the first 20 rows and 20 of the 60 added here. Number 1001 stays, since
        // 1001 % 3 = 2, and later tests rely on that row.
        db.Execute(QStringLiteral("DELETE FROM [Custom Error Numbers] WHERE [CustErrNum] % 3 = 0"));
        m_rows = storedRows(m_store);
        m_size = QFileInfo(m_store).size();
    }
    void compact() { m_engine.CompactInPlace(m_store, temporary()); }
    QString temporary() const { return path(QStringLiteral("Tempowin.mdb")); }
    /// The directory holds the store, and whatever names are given, and nothing else.
    QStringList entries() const {
        return QDir(dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    }

    QStringList m_rows;
    qint64 m_size = 0;
};

TEST_F(InPlaceTest, KeepsEveryRowAndItsIdAndShrinksTheFile) {
    ASSERT_EQ(m_rows.size(), 13 + 40); // of 20 and 60, those whose number is not a multiple of 3
    const QStringList before = entries();

    compact();

    EXPECT_EQ(storedRows(m_store), m_rows); // a window elsewhere that edits by row id edits the same row
    EXPECT_LT(QFileInfo(m_store).size(), m_size);
    EXPECT_EQ(rawFacts(m_store).integrity, QStringList{QStringLiteral("ok")});
    EXPECT_EQ(entries(), before); // no copy, no backup, no private folder left
}

TEST_F(InPlaceTest, ALinkedStoreStaysALinkAndTheSharedFileIsCompacted) {
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("shared")));
    const QString shared = path(QStringLiteral("shared/Tallowin.mdb"));
    // The file moves into a subfolder and a symbolic link takes its old path. Replacing the store
    // by a rename onto that path would destroy the link and leave the shared file as large as
    // before.
    ASSERT_TRUE(QFile::rename(m_store, shared));
    ASSERT_TRUE(QFile::link(shared, m_store));

    compact();

    EXPECT_TRUE(QFileInfo(m_store).isSymLink());
    EXPECT_EQ(QFileInfo(m_store).symLinkTarget(), shared);
    EXPECT_LT(QFileInfo(shared).size(), m_size);
    EXPECT_EQ(storedRows(shared), m_rows);
}

TEST_F(InPlaceTest, ALeftoverCopyOrAPlantedLinkStopsItWithNothingChanged) {
    const QString elsewhere = path(QStringLiteral("victim"));
    writeFile(elsewhere, "not to be touched");
    const QByteArray store = readFile(m_store);
    // The first turn puts a plain file at the temporary path, the second a link to another file.
    // Removing deletes a link itself, not its target, and does nothing on the first turn, when the
    // path is free.
    for (const bool link : {false, true}) {
        QFile::remove(temporary());
        if (link) {
            ASSERT_TRUE(QFile::link(elsewhere, temporary()));
        } else {
            writeFile(temporary(), "left over");
        }
        const QStringList before = entries();

        EXPECT_EQ(failureOf([&] { compact(); }),
                  QStringLiteral("The file '%1' is left over from an interrupted compact; it may be deleted, and the "
                                 "compact run again.")
                      .arg(temporary()))
            << (link ? "link" : "file");
        EXPECT_EQ(readFile(m_store), store);
        EXPECT_EQ(readFile(elsewhere), QByteArray("not to be touched"));
        EXPECT_EQ(entries(), before);
    }
}

TEST_F(InPlaceTest, AFinishedCopyAKilledRunLeftIsRemovedAndTheCompactGoesOn) {
    const QStringList before = entries();
    // Unlike the plain text in the leftover test, this is a complete store under the temporary
    // name, so it can be recognised as a copy and replaced.
    m_engine.CompactDatabase(m_store, temporary());

    compact();

    EXPECT_EQ(entries(), before);
    EXPECT_EQ(storedRows(m_store), m_rows);
    EXPECT_LT(QFileInfo(m_store).size(), m_size);
}

TEST_F(InPlaceTest, AFinishedCopyBesideADamagedStoreIsKeptAndNamedALeftover) {
    m_engine.CompactDatabase(m_store, temporary());
    const QByteArray copy = readFile(temporary());
    // The damage comes after the copy is made, so the copy may hold the one readable set of rows.
    // That is why it must remain, byte for byte.
    damagePage(rawFacts(m_store).tableRoot, QByteArray(), 2, 0x10);

    const QString text = failureOf([&] { compact(); });

    EXPECT_TRUE(text.contains(QStringLiteral("is damaged"))) << text.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral("'%1' is left over from an interrupted compact; it may be deleted").arg(temporary())))
        << text.toStdString();
    EXPECT_EQ(readFile(temporary()), copy);
}

/// A folder beside the store under the name of a compaction's private folder.
struct ScratchCase {
    const char* name;
    const char* folder;
    const char* file; // what it holds; nullptr for nothing
    bool held;        // by a compaction that is running
    bool removed;
    friend void PrintTo(const ScratchCase& c, std::ostream* os) { *os << c.name; }
};

// The removed folders have six letters or digits after the last dot and hold nothing or just a
// file named like the copy. A foreign file inside, or a suffix of another length such as keep,
// leaves the folder in place.
const ScratchCase kScratchCases[] = {
    {"EmptyFolderOfAKilledRun", "Tempowin.mdb.a1B2c3", nullptr, false, true},
    {"FolderWithTheCopyOfAKilledRun", "Tempowin.mdb.Zz9Yy8", "Tempowin.mdb", false, true},
    {"FolderHoldingSomethingElse", "Tempowin.mdb.a1B2c3", "notes.txt", false, false},
    {"FolderNamedOtherwise", "Tempowin.mdb.keep", "Tempowin.mdb", false, false},
};

class ScratchFolderTest : public InPlaceTest, public ::testing::WithParamInterface<ScratchCase> {};

TEST_P(ScratchFolderTest, OnlyFoldersAKilledRunLeftAreRemoved) {
    const ScratchCase& c = GetParam();
    ASSERT_TRUE(QDir(dir()).mkdir(QString::fromLatin1(c.folder)));
    if (c.file) {
        writeFile(path(QString::fromLatin1(c.folder) + QLatin1Char('/') + QString::fromLatin1(c.file)), "copy");
    }

    compact();

    EXPECT_EQ(QFileInfo::exists(path(QString::fromLatin1(c.folder))), !c.removed);
    EXPECT_EQ(storedRows(m_store), m_rows);
}

INSTANTIATE_TEST_SUITE_P(Folders, ScratchFolderTest, ::testing::ValuesIn(kScratchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InPlaceTest, AFolderARunningCompactHoldsStopsItAsInUse) {
    const QString folder = path(QStringLiteral("Tempowin.mdb.Run123"));
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("Tempowin.mdb.Run123")));
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // flock ties the lock to this open description of the folder, so a separate open cannot take
    // it even within the same process. It stands in for a compact that is still running.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const QByteArray store = readFile(m_store);

    EXPECT_EQ(failureOf([&] { compact(); }), inUse(m_store));

    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(readFile(m_store), store);
    ::close(fd);
}

TEST_F(InPlaceTest, ACopyThatLacksARowIsRefusedAndTheStoreKeepsEveryRow) {
    // Runs at each step the compact reports and acts once the copy is written, deleting a row from
    // it before the compact goes on. The pattern's final dot and star match the private folder,
    // whose name ends in characters not known here.
    const auto dropARow = [&](CompactStep s) {
        if (s != CompactStep::CopyWritten) {
            return;
        }
        for (const QString& name : QDir(dir()).entryList({QStringLiteral("Tempowin.mdb.*")}, QDir::Dirs)) {
            Database copy = Database::open(path(name + QStringLiteral("/Tempowin.mdb")));
            copy.Execute(QStringLiteral("DELETE FROM [Custom Error Numbers] WHERE [CustErrNum] = 1001"));
        }
    };
    const QStringList before = entries();

    const QString text = failureOf([&] { m_engine.CompactInPlace(m_store, temporary(), dropARow); });

    EXPECT_EQ(
        text,
        QStringLiteral("The compacted copy of the store '%1' lacks rows; the store is left as it was.").arg(m_store));
    EXPECT_EQ(storedRows(m_store), m_rows);
    EXPECT_EQ(entries(), before);
}

TEST_F(InPlaceTest, ALeftoverBackupIsLeftAlone) {
    writeFile(path(QStringLiteral("Tallowin.old")), "old");

    compact();

    EXPECT_EQ(readFile(path(QStringLiteral("Tallowin.old"))), QByteArray("old"));
    EXPECT_EQ(storedRows(m_store), m_rows);
}

TEST_F(InPlaceTest, AnotherProgramsOpenTransactionStopsItAndItsRowIsKept) {
    test::StoreHolder other(QStringLiteral(TRAPWISE_HOLD_STORE_EXE), m_store);
    ASSERT_EQ(other.greeting(), QStringLiteral("ready"));
    ASSERT_EQ(other.ask(QStringLiteral("begin")), QStringLiteral("ok"));
    ASSERT_EQ(other.ask(QStringLiteral("insert Charlie 100")), QStringLiteral("ok"));
    const QStringList before = entries();

    EXPECT_EQ(failureOf([&] { compact(); }), inUse(m_store));
    EXPECT_EQ(entries(), before);

    ASSERT_EQ(other.ask(QStringLiteral("commit")), QStringLiteral("ok"));
    compact();
    // 53 rows before, 54 now: the row committed by the other program came in before the compact
    // and has to survive it.
    EXPECT_EQ(storedRows(m_store).size(), m_rows.size() + 1);
    // The new row has the highest rowid and so comes last; the trailing space is its missing
    // function name.
    EXPECT_TRUE(storedRows(m_store).last().endsWith(QStringLiteral(" Charlie 100 ")));
    EXPECT_EQ(other.ask(QStringLiteral("count")), QString::number(m_rows.size() + 1));
}

TEST_F(InPlaceTest, AnIdleConnectionElsewhereWritesIntoTheCompactedStore) {
    test::StoreHolder other(QStringLiteral(TRAPWISE_HOLD_STORE_EXE), m_store);
    ASSERT_EQ(other.greeting(), QStringLiteral("ready"));
    // Reading first lets the other process load the old schema and pages, which it must not go on
    // using after the file has been rewritten.
    ASSERT_EQ(other.ask(QStringLiteral("count")), QString::number(m_rows.size()));
    Database here = Database::open(m_store); // and one of this process

    compact();

    ASSERT_LT(QFileInfo(m_store).size(), m_size);
    EXPECT_EQ(other.ask(QStringLiteral("insert Charlie 100")), QStringLiteral("ok"));
    here.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES ('Delta', 1)"));
    EXPECT_EQ(other.ask(QStringLiteral("count")), QString::number(m_rows.size() + 2));
    EXPECT_EQ(storedRows(m_store).size(), m_rows.size() + 2);
}

} // namespace

// Beside the type, where the test framework looks for it.
void PrintTo(CompactStep s, std::ostream* os) {
    *os << "step " << static_cast<int>(s);
}

namespace {

/// A write of another connection at a given step of the compaction.
class WriteMeanwhileTest : public InPlaceTest, public ::testing::WithParamInterface<CompactStep> {};

// The write hits the original store through a second connection in the same process, once the copy
// exists, so replacing the store with that copy would lose the row. The compact must notice the
// change and give up at either step.
TEST_P(WriteMeanwhileTest, AWriteWhileTheCopyIsMadeStopsItAndIsKept) {
    Database other = Database::open(m_store);
    const auto write = [&](CompactStep s) {
        if (s == GetParam()) {
            other.Execute(
                QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES ('Late', 7)"));
        }
    };
    const QStringList before = entries();

    EXPECT_EQ(failureOf([&] { m_engine.CompactInPlace(m_store, temporary(), write); }), inUse(m_store));

    EXPECT_EQ(storedRows(m_store).size(), m_rows.size() + 1);
    EXPECT_EQ(entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Steps, WriteMeanwhileTest, ::testing::Values(CompactStep::CopyWritten, CompactStep::CopyMoved),
                         [](const auto& info) {
                             return std::string(info.param == CompactStep::CopyWritten ? "AfterTheCopy"
                                                                                       : "AfterTheMove");
                         });

TEST_F(InPlaceTest, DamagedTableDataIsRefusedAndNothingReplaced) {
    damagePage(rawFacts(m_store).tableRoot, QByteArray(), 2, 0x10); // a free block where none can be
    const QByteArray damaged = readFile(m_store);
    const QStringList before = entries();

    const QString text = failureOf([&] { compact(); });

    EXPECT_TRUE(text.startsWith(QStringLiteral("The store '%1' is damaged and cannot be repaired: ").arg(m_store)))
        << text.toStdString();
    EXPECT_EQ(readFile(m_store), damaged);
    EXPECT_EQ(entries(), before);
}

/// How an index comes to disagree with its table's rows.
enum class IndexDamage { EntryChanged, EntryMissing };

std::string indexDamageName(IndexDamage d) {
    return d == IndexDamage::EntryChanged ? "AnEntryChanged" : "AnEntryMissing";
}

void PrintTo(IndexDamage d, std::ostream* os) {
    *os << indexDamageName(d);
}

// Puts an index at odds with an intact table in one of two ways, both of which can be mended from
// the rows.
class IndexOutOfStepTest : public InPlaceTest, public ::testing::WithParamInterface<IndexDamage> {
protected:
    void damage() {
        if (GetParam() == IndexDamage::EntryChanged) {
            damagePage(rawFacts(m_store).indexRoot, "Alpha", 4, 'b'); // "Alphb" keeps the index in order
            return;
        }
        // The number index, smaller than the table and so what a count reads, without one row.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(m_store).constData(), &raw), SQLITE_OK);
        const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
        // The index is built as a partial one that leaves out number 1001, then its stored
        // definition is rewritten without the condition. SQLite then takes it for a complete
        // index, so its integrity check reports the missing entry. Direct updates of sqlite_schema
        // need writable_schema to be on.
        ASSERT_EQ(sqlite3_exec(db.get(),
                               "DROP INDEX [Error number]; "
                               "CREATE INDEX [Error number] ON [Custom Error Numbers] ([CustErrNum]) "
                               "WHERE [CustErrNum] <> 1001; PRAGMA writable_schema = ON; "
                               "UPDATE sqlite_schema SET sql = 'CREATE INDEX [Error number] ON "
                               "[Custom Error Numbers] ([CustErrNum])' WHERE name = 'Error number'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
};

TEST_P(IndexOutOfStepTest, IsRebuiltFromTheRowsAndEveryRowKept) {
    damage();
    ASSERT_NE(rawFacts(m_store).integrity, QStringList{QStringLiteral("ok")});

    compact();

    EXPECT_EQ(rawFacts(m_store).integrity, QStringList{QStringLiteral("ok")});
    // A copy filled from the index that lacks an entry would hold 52 rows instead of 53.
    EXPECT_EQ(storedRows(m_store), m_rows);
}

INSTANTIATE_TEST_SUITE_P(Damage, IndexOutOfStepTest,
                         ::testing::Values(IndexDamage::EntryChanged, IndexDamage::EntryMissing), [](const auto& info) {
                             return std::string(info.param == IndexDamage::EntryChanged ? "AnEntryChanged"
                                                                                        : "AnEntryMissing");
                         });

TEST_F(InPlaceTest, IndexesOtherToolsAddedAreCheckedOrRebuiltAndKept) {
    const auto indexNames = [&] {
        Database db = Database::open(m_store);
        Recordset rs = db.OpenRecordset(Query::readOnly(
            QStringLiteral("SELECT [name] FROM [sqlite_schema] WHERE [type] = 'index' ORDER BY [name]")));
        QStringList names;
        for (; !rs.AtEOF(); rs.MoveNext()) {
            names.append(rs.Field(QStringLiteral("name")).toText());
        }
        return names;
    };
    {
        Database db = Database::open(m_store);
        // The doubled quote stands for one. The name contains both a double quote and a closing
        // bracket, so neither plain quotes nor brackets around it would do.
        db.Execute(QStringLiteral("CREATE INDEX \"odd\"\"] name\" ON [Custom Error Numbers] ([CustFunctionName])"));
        // This index holds the result of lower rather than a column's value, and the next one
        // covers part of its table: with just code 0 left there, it has no entries.
        db.Execute(QStringLiteral("CREATE INDEX [by lower name] ON [Custom Error Numbers] (lower([Project]))"));
        db.Execute(
            QStringLiteral("CREATE INDEX [partial] ON [VB Error Codes] ([VBErrorCode]) WHERE [VBErrorCode] > 0"));
    }
    const QStringList before = indexNames();
    ASSERT_TRUE(before.contains(QStringLiteral("odd\"] name")));

    compact();

    EXPECT_EQ(rawFacts(m_store).integrity, QStringList{QStringLiteral("ok")});
    EXPECT_EQ(storedRows(m_store), m_rows);
    EXPECT_EQ(indexNames(), before);
}

TEST_F(InPlaceTest, AStoreInWalModeIsCompactedAndLeftInRollbackMode) {
    {
        // The mode is recorded in the file, so it outlasts this connection. The block closes the
        // handle before the compact starts.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(m_store).constData(), &raw), SQLITE_OK);
        const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
        ASSERT_EQ(sqlite3_exec(db.get(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    }

    compact();

    Database db = Database::open(m_store);
    Recordset mode = db.OpenRecordset(Query::readOnly(QStringLiteral("PRAGMA journal_mode")));
    EXPECT_EQ(mode.value(0, 0), Variant("delete"));
    EXPECT_EQ(storedRows(m_store), m_rows);
}

/// Killed at the Nth change it makes to a file, for every N until it finishes.
TEST_F(InPlaceTest, KilledAtAnyChangeItLeavesACompleteStoreUnderItsName) {
    // Each turn starts again from these bytes, so the Nth change is counted from the same starting
    // point.
    const QByteArray seeded = readFile(m_store);
    const QStringList clean = entries();
    constexpr int kBound = 2000;
    int finishedAt = 0;
    // n = 1 stops the program at its first change, n = 2 at the second, and so on until a run ends
    // by itself or 2000 turns are used up.
    for (int n = 1; n <= kBound && finishedAt == 0; ++n) {
        writeFile(m_store, seeded);
        QProcess compaction;
        compaction.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        compaction.start(QStringLiteral(TRAPWISE_COMPACT_STORE_EXE), {m_store, temporary(), QString::number(n)});
        ASSERT_TRUE(compaction.waitForFinished(60000)) << "step " << n;
        // The stop is expected to be an exit with code 99, not a signal; 0 means that the run
        // finished before reaching change n.
        ASSERT_EQ(compaction.exitStatus(), QProcess::NormalExit) << "step " << n;
        ASSERT_TRUE(compaction.exitCode() == 99 || compaction.exitCode() == 0)
            << "step " << n << " exit " << compaction.exitCode();
        if (compaction.exitCode() == 0) {
            finishedAt = n;
        }

        // This must come before rawFacts, whose read-only handle cannot roll back a journal.
        ASSERT_EQ(storedRows(m_store), m_rows) << "step " << n; // opening rolls a hot journal back
        ASSERT_EQ(rawFacts(m_store).integrity, QStringList{QStringLiteral("ok")}) << "step " << n;

        // The next run clears what a killed one left, and finishes.
        if (compaction.exitCode() == 99) {
            QProcess next;
            next.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            next.start(QStringLiteral(TRAPWISE_COMPACT_STORE_EXE), {m_store, temporary(), QStringLiteral("0")});
            ASSERT_TRUE(next.waitForFinished(60000)) << "step " << n;
            ASSERT_EQ(next.exitCode(), 0) << "after a kill at step " << n;
            ASSERT_EQ(storedRows(m_store), m_rows) << "step " << n;
            // The listing also matters for the next turn, which writes back just the store file
            // and would otherwise start among leftovers.
            ASSERT_EQ(entries(), clean) << "after a kill at step " << n;
        }
    }
    ASSERT_GT(finishedAt, 0) << "never finished within " << kBound << " changes";
    EXPECT_GT(finishedAt, 20); // the copy, the journal and the store's pages were each cut short
    EXPECT_LT(QFileInfo(m_store).size(), m_size);
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files),
              QStringList{QStringLiteral("Tallowin.mdb")}); // the finished run left nothing behind
}

TEST_F(InPlaceTest, RepairAloneChecksUnderTheLockAndRefusesWhileATransactionIsOpen) {
    test::StoreHolder other(QStringLiteral(TRAPWISE_HOLD_STORE_EXE), m_store);
    ASSERT_EQ(other.greeting(), QStringLiteral("ready"));
    ASSERT_EQ(other.ask(QStringLiteral("begin")), QStringLiteral("ok"));
    const QByteArray before = readFile(m_store);

    // Repair also needs the lock: another connection's open transaction makes it refuse rather
    // than check pages that may change.
    EXPECT_EQ(failureOf([&] { m_engine.RepairDatabase(m_store); }), inUse(m_store));
    EXPECT_EQ(readFile(m_store), before);

    ASSERT_EQ(other.ask(QStringLiteral("commit")), QStringLiteral("ok"));
    // failureOf returns this text when nothing is thrown, so the same call succeeds once the
    // transaction has ended.
    EXPECT_EQ(failureOf([&] { m_engine.RepairDatabase(m_store); }), QStringLiteral("<no failure>"));
}

} // namespace
} // namespace tw::engine
