#include "platform/Engine.h"

#include "platform/Failure.h"
#include "platform/Files.h"
#include "platform/SqliteConnection.h"
#include "platform/TasksTogether.h"
#include "platform/pg/PgMaintenance.h"
#include "platform/pg/ServerAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::engine {

namespace {

/// What PRAGMA quick_check finds: damaged pages and table data, not the agreement of indexes with
/// their tables, which indexesOutOfStep looks at for a fraction of a full check's cost.
QStringList checkProblems(SqliteConnection& conn) {
    QStringList problems;
    SqliteStatement statement = conn.prepareSqlite(QStringLiteral("PRAGMA quick_check(20)"));
    while (statement.step()) {
        // One result may hold several lines under a "*** in database main ***" heading.
        const QStringList lines = columnValue(statement.get(), 0).toText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            if (line.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0 && !line.startsWith(QLatin1String("***"))) {
                problems << line.trimmed();
            }
        }
    }
    return problems;
}

QString damageText(const QString& path, const QStringList& problems) {
    constexpr qsizetype kShown = 3;
    QString detail = problems.mid(0, kShown).join(QStringLiteral("; "));
    if (problems.size() > kShown) {
        detail += QStringLiteral("; and more");
    }
    return QStringLiteral("The store %1 is damaged and cannot be repaired: %2.").arg(quoted(path), detail);
}

[[noreturn]] void damaged(const QString& path, const QStringList& problems) {
    throw EngineError(damageText(path, problems));
}

/// Checks the store (or fails with the damage found), translating SQLite's refusal of a page it
/// cannot read into the same message.
void requireSound(SqliteConnection& conn, const QString& shownPath) {
    QStringList problems;
    try {
        problems = checkProblems(conn);
    } catch (const EngineError& e) {
        problems << e.text();
    }
    if (!problems.isEmpty()) {
        damaged(shownPath, problems);
    }
}

/// An identifier from the store's own schema, quoted so that any name stays one name.
QString identifier(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

/// An order-free digest of the (columns, rowid) tuples a statement yields.
struct Digest {
    std::uint64_t rows = 0;
    std::uint64_t sum = 0;

    bool operator==(const Digest&) const = default;

    static Digest of(SqliteStatement& statement) {
        Digest digest;
        const int columns = sqlite3_column_count(statement.get());
        while (statement.step()) {
            std::uint64_t h = 1469598103934665603ULL; // FNV-1a over each value's type and bytes
            const auto mix = [&h](const unsigned char* bytes, int size) {
                for (int i = 0; i < size; ++i) {
                    h = (h ^ bytes[i]) * 1099511628211ULL;
                }
            };
            for (int c = 0; c < columns; ++c) {
                const auto type = static_cast<unsigned char>(sqlite3_column_type(statement.get(), c));
                mix(&type, 1);
                if (type == SQLITE_INTEGER) {
                    const sqlite3_int64 v = sqlite3_column_int64(statement.get(), c);
                    mix(reinterpret_cast<const unsigned char*>(&v), static_cast<int>(sizeof v));
                } else if (type != SQLITE_NULL) {
                    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement.get(), c));
                    mix(bytes, sqlite3_column_bytes(statement.get(), c));
                }
            }
            ++digest.rows;
            digest.sum += h;
        }
        return digest;
    }
};

/// An index, and the two reads whose digests agree while its entries match its table's rows: a
/// scan of each, far cheaper than integrity_check or rebuilding the index. An index that cannot
/// be compared this way (on expressions, or partial) has no reads.
struct IndexCheck {
    QString name;
    QString fromTable;
    QString fromIndex;

    bool comparable() const { return !fromTable.isEmpty(); }
};

/// The store's indexes, which quick_check does not compare with their tables.
std::vector<IndexCheck> indexChecks(SqliteConnection& conn) {
    struct Index {
        QString name;
        QString table;
        bool partial = false;
    };
    std::vector<Index> indexes;
    {
        SqliteStatement list =
            conn.prepareSqlite(QStringLiteral("SELECT i.[name], i.[tbl_name], p.[partial] FROM [sqlite_schema] "
                                              "AS i, pragma_index_list(i.[tbl_name]) AS p "
                                              "WHERE i.[type] = 'index' AND p.[name] = i.[name]"));
        while (list.step()) {
            indexes.push_back(Index{columnValue(list.get(), 0).toText(), columnValue(list.get(), 1).toText(),
                                    sqlite3_column_int(list.get(), 2) != 0});
        }
    }
    std::vector<IndexCheck> checks;
    for (const Index& index : indexes) {
        QStringList columns;
        bool comparable = !index.partial;
        {
            SqliteStatement info =
                conn.prepareSqlite(QStringLiteral("SELECT [name] FROM pragma_index_info(?1) ORDER BY [seqno]"));
            info.bind({Variant(index.name)});
            while (info.step()) {
                if (sqlite3_column_type(info.get(), 0) == SQLITE_NULL) {
                    comparable = false;
                } else {
                    columns << identifier(columnValue(info.get(), 0).toText());
                }
            }
        }
        if (!comparable || columns.isEmpty()) {
            checks.push_back(IndexCheck{index.name, {}, {}});
            continue;
        }
        const QString select = QStringLiteral("SELECT %1, rowid FROM %2 ")
                                   .arg(columns.join(QStringLiteral(", ")), identifier(index.table));
        checks.push_back(IndexCheck{index.name, select + QStringLiteral("NOT INDEXED"),
                                    select + QStringLiteral("INDEXED BY ") + identifier(index.name)});
    }
    return checks;
}

Digest digestOf(SqliteConnection& conn, const QString& select) {
    SqliteStatement statement = conn.prepareSqlite(select);
    return Digest::of(statement);
}

/// Finds the indexes whose entries disagree with their table's rows, or that cannot be compared.
QStringList indexesOutOfStep(SqliteConnection& conn) {
    QStringList outOfStep;
    for (const IndexCheck& check : indexChecks(conn)) {
        if (!check.comparable() || !(digestOf(conn, check.fromTable) == digestOf(conn, check.fromIndex))) {
            outOfStep << check.name;
        }
    }
    return outOfStep;
}

/// Rebuilds the given indexes from their tables' rows; an index holds nothing of its own.
void rebuildIndexes(SqliteConnection& conn, const QStringList& names) {
    for (const QString& name : names) {
        SqliteStatement statement = conn.prepareSqlite(QStringLiteral("REINDEX ") + identifier(name));
        statement.step();
    }
}

/// The rows each of the store's two tables holds, counted in the table itself: an index may be
/// out of step with it.
std::vector<std::int64_t> rowCounts(SqliteConnection& conn) {
    std::vector<std::int64_t> counts;
    for (const ExpectedTable& table : kStoreTables) {
        SqliteStatement count =
            conn.prepareSqlite(QStringLiteral("SELECT count(*) FROM ") + bracketed(QLatin1String(table.name)) +
                               QStringLiteral(" NOT INDEXED"));
        counts.push_back(count.step() ? sqlite3_column_int64(count.get(), 0) : -1);
    }
    return counts;
}

[[noreturn]] void inUse(const QString& path) {
    throw EngineError(describe(SQLITE_BUSY, QString(), path, {}));
}

/// A transaction of the layer's own, rolled back unless committed.
class OwnTransaction {
public:
    OwnTransaction(SqliteConnection& conn, const char* begin) : m_conn(conn) { m_conn.run(begin); }
    ~OwnTransaction() {
        if (m_conn.inTransaction()) {
            sqlite3_exec(m_conn.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    OwnTransaction(const OwnTransaction&) = delete;
    OwnTransaction& operator=(const OwnTransaction&) = delete;
    void commit() { m_conn.run("COMMIT"); }

private:
    SqliteConnection& m_conn;
};

/// The file change counter of the store's header, read from the file itself. Every transaction
/// that changes a file in rollback-journal mode advances it; valid while a lock is held.
std::uint32_t changeCounter(SqliteConnection& conn) {
    sqlite3_file* file = nullptr;
    unsigned char bytes[4] = {};
    if (sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
        file->pMethods == nullptr || file->pMethods->xRead(file, bytes, 4, 24) != SQLITE_OK) {
        throw EngineError(QStringLiteral("The header of the store %1 could not be read; check the disk and try again.")
                              .arg(quoted(conn.path())));
    }
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

/// The change counter as the store stands now, under a read lock of its own.
std::uint32_t committedChangeCounter(SqliteConnection& conn) {
    OwnTransaction read(conn, "BEGIN");
    conn.run("SELECT count(*) FROM [sqlite_schema]"); // takes the read lock until the transaction ends
    return changeCounter(conn);
}

void refuseExisting(const QString& destination) {
    const QFileInfo target(destination);
    if (target.exists() || target.isSymLink()) {
        throw EngineError(
            QStringLiteral("The file %1 already exists; compacting needs a destination that does not exist yet.")
                .arg(quoted(destination)));
    }
}

/// Writes a compacted copy of conn's database into destination, a name nobody else can have made,
/// and syncs it: VACUUM INTO leaves its output unsynced.
void vacuumInto(SqliteConnection& conn, const QString& destination) {
    try {
        SqliteStatement statement = conn.prepareSqlite(QStringLiteral("VACUUM INTO ?1"));
        statement.bind({Variant(destination)});
        statement.step();
    } catch (const EngineError&) {
        QFile::remove(destination);
        throw;
    }
    if (!syncPath(destination, false) || !syncPath(QFileInfo(destination).absolutePath(), true)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(destination);
        throw EngineError(
            QStringLiteral("The compacted copy %1 could not be written to disk: %2.").arg(quoted(destination), reason));
    }
}

/// A fresh directory only this user can enter, made beside the store, removed with what the
/// compaction left in it.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const QString& besideName) {
        QByteArray pattern = QFile::encodeName(besideName) + ".XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw EngineError(QStringLiteral("A private folder for the compacted copy could not be made beside %1: %2.")
                                  .arg(quoted(besideName), QString::fromLocal8Bit(std::strerror(errno))));
        }
        m_path = QFile::decodeName(pattern);
        // Held while the folder lives, so that a later compaction tells a running one's folder from
        // one a killed run left.
        m_lock = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            if (m_lock >= 0) {
                ::close(m_lock);
            }
            ::rmdir(pattern.constData());
            throw EngineError(QStringLiteral("The private folder %1 for the compacted copy could not be locked: %2.")
                                  .arg(quoted(m_path), reason));
        }
    }
    ~ScratchDirectory() {
        if (!m_file.isEmpty()) {
            ::unlink(QFile::encodeName(m_path + QLatin1Char('/') + m_file).constData());
        }
        ::rmdir(QFile::encodeName(m_path).constData());
        if (m_lock >= 0) {
            ::close(m_lock);
            m_lock = -1;
        }
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    QString file(const QString& name) {
        m_file = name;
        return m_path + QLatin1Char('/') + name;
    }

private:
    QString m_path;
    QString m_file;
    int m_lock = -1;
};

/// A descriptor closed when it goes.
class OpenFd {
public:
    explicit OpenFd(int fd) : m_fd(fd) {}
    ~OpenFd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    OpenFd(const OpenFd&) = delete;
    OpenFd& operator=(const OpenFd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

/// True for an entry that this user owns and that is of the given kind (S_IFDIR, S_IFREG), links
/// not followed.
bool ownEntry(int dirFd, const QByteArray& name, mode_t kind) {
    struct stat st {};
    return ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && (st.st_mode & S_IFMT) == kind &&
           st.st_uid == ::geteuid();
}

/// Removes the private folders that killed compactions left beside temporary: folders of this user
/// named as ScratchDirectory names them, holding nothing but a copy, and locked by nobody. A folder
/// that a running compaction holds means the store is in use.
void removeStaleScratch(const QString& storePath, const QString& temporary) {
    const QFileInfo target(temporary);
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    const OpenFd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        return; // the folder cannot be listed: the compaction itself says what is wrong
    }
    const QRegularExpression scratchName(
        QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(target.fileName())));
    const QStringList names = QDir(target.absolutePath())
                                  .entryList({target.fileName() + QStringLiteral(".*")},
                                             QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QByteArray encoded = QFile::encodeName(name);
        if (!scratchName.match(name).hasMatch() || !ownEntry(dir.get(), encoded, S_IFDIR)) {
            continue;
        }
        const OpenFd scratch(::openat(dir.get(), encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (scratch.get() < 0) {
            continue;
        }
        if (::flock(scratch.get(), LOCK_EX | LOCK_NB) != 0) {
            inUse(storePath);
        }
        // The copy, and the journal SQLite keeps beside it while writing it.
        const QStringList ours{target.fileName(), target.fileName() + QStringLiteral("-journal")};
        const QStringList inside =
            QDir(target.absolutePath() + QLatin1Char('/') + name)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const bool onlyACopy = std::all_of(inside.begin(), inside.end(), [&](const QString& entry) {
            return ours.contains(entry) && ownEntry(scratch.get(), QFile::encodeName(entry), S_IFREG);
        });
        if (onlyACopy) {
            for (const QString& entry : inside) {
                ::unlinkat(scratch.get(), QFile::encodeName(entry).constData(), 0);
            }
            ::unlinkat(dir.get(), encoded.constData(), AT_REMOVEDIR);
        }
    }
}

/// True for a compacted copy of ours that a killed compaction left under the temporary name: a
/// file of this user, not a link, that is a sound store.
bool finishedCopy(const QString& temporary) {
    const QFileInfo target(temporary);
    const OpenFd dir(::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || !ownEntry(dir.get(), QFile::encodeName(target.fileName()), S_IFREG)) {
        return false;
    }
    try {
        const std::shared_ptr<SqliteConnection> copy = connectStore(temporary);
        return checkProblems(*copy).isEmpty();
    } catch (const EngineError&) {
        return false;
    }
}

QString leftoverText(const QString& temporary) {
    return QStringLiteral("The file %1 is left over from an interrupted compact; it may be deleted, and the compact "
                          "run again.")
        .arg(quoted(temporary));
}

struct BackupFinisher {
    void operator()(sqlite3_backup* backup) const noexcept { sqlite3_backup_finish(backup); }
};

/// Writes source's pages over the store's, in one journaled transaction of the store, provided
/// no other program has changed the store since its change counter read expected.
void writeInto(SqliteConnection& store, SqliteConnection& source, std::uint32_t expected) {
    std::unique_ptr<sqlite3_backup, BackupFinisher> backup(
        sqlite3_backup_init(store.handle(), "main", source.handle(), "main"));
    if (!backup) {
        store.fail(sqlite3_errcode(store.handle()));
    }
    // No pages yet: this takes the store's exclusive lock and keeps it for the copy.
    int rc = sqlite3_backup_step(backup.get(), 0);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
        inUse(store.path());
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        store.fail(rc);
    }
    if (changeCounter(store) != expected) {
        inUse(store.path()); // written meanwhile: the copy lacks that change; finishing early keeps it
    }
    rc = sqlite3_backup_step(backup.get(), -1);
    if (rc != SQLITE_DONE) {
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
            inUse(store.path());
        }
        store.fail(rc);
    }
    rc = sqlite3_backup_finish(backup.release());
    store.check(rc);
}

/// A connection of its own to the store, for one thread, that sees the content the change
/// counter read expected.
std::shared_ptr<SqliteConnection> readerAt(const QString& path, std::uint32_t expected) {
    const std::shared_ptr<SqliteConnection> conn = connect(path);
    if (committedChangeCounter(*conn) != expected) {
        inUse(path);
    }
    return conn;
}

/// What the store's check found.
struct Findings {
    QStringList damage;
    QStringList indexesOutOfStep;
};

/// Checks the store and writes its compacted copy at once, each read on a thread and connection
/// of its own: the check's pages, the copy's and each index's, so that the compaction waits for
/// the longest of them rather than their sum. The caller keeps writers out meanwhile, so that all
/// see the content counter names; readers go on. Damage found is reported before any failure it
/// caused; the copy takes the indexes found out of step as they are.
Findings checkWhileCopying(const QString& path, std::uint32_t counter, const std::vector<IndexCheck>& indexes,
                           const QString& copyPath) {
    Findings findings;
    std::vector<Digest> fromTable(indexes.size());
    std::vector<Digest> fromIndex(indexes.size());
    // The longest first.
    std::vector<std::function<void()>> tasks{
        [&] {
            try {
                findings.damage = checkProblems(*readerAt(path, counter));
            } catch (const EngineError& e) {
                findings.damage << e.text(); // a page SQLite refuses to read
            }
        },
        [&] { vacuumInto(*readerAt(path, counter), copyPath); },
    };
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        if (indexes[i].comparable()) {
            tasks.emplace_back([&, i] { fromTable[i] = digestOf(*readerAt(path, counter), indexes[i].fromTable); });
            tasks.emplace_back([&, i] { fromIndex[i] = digestOf(*readerAt(path, counter), indexes[i].fromIndex); });
        }
    }
    const std::vector<std::exception_ptr> failures = runTogether(tasks);
    if (!findings.damage.isEmpty()) {
        return findings;
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        if (!indexes[i].comparable() || !(fromTable[i] == fromIndex[i])) {
            findings.indexesOutOfStep << indexes[i].name;
        }
    }
    return findings;
}

} // namespace

void DBEngine::RepairDatabase(const QString& path) {
    const std::shared_ptr<SqliteConnection> conn = connectStore(path);
    OwnTransaction exclusive(*conn, "BEGIN EXCLUSIVE");
    requireSound(*conn, path);
    rebuildIndexes(*conn, indexesOutOfStep(*conn));
    exclusive.commit();
}

void DBEngine::CompactDatabase(const QString& source, const QString& destination) {
    if (destination.isEmpty()) {
        throw EngineError(QStringLiteral("Compacting needs the name of a new file."));
    }
    const std::shared_ptr<SqliteConnection> conn = connectStore(source);
    refuseExisting(destination);
    vacuumInto(*conn, QFileInfo(destination).absoluteFilePath());
}

void DBEngine::CompactInPlace(const QString& path, const QString& temporary, const CompactObserver& observe) {
    const auto step = [&](CompactStep s) {
        if (observe) {
            observe(s);
        }
    };
    const std::shared_ptr<SqliteConnection> store = connectStore(path);
    if (temporary.isEmpty()) {
        throw EngineError(QStringLiteral("Compacting needs the name of a new file."));
    }
    // What a killed run left: its private folders go; its finished copy goes once the store has
    // proved whole, as the store then holds every row the copy does.
    removeStaleScratch(path, temporary);
    const QFileInfo leftover(temporary);
    const bool leftoverCopy = leftover.exists() || leftover.isSymLink();
    if (leftoverCopy && !finishedCopy(temporary)) {
        throw EngineError(leftoverText(temporary));
    }
    // The change counter that proves nobody wrote meanwhile is kept in rollback-journal mode only.
    if (inWalMode(*store)) {
        try {
            store->run("PRAGMA journal_mode=DELETE");
        } catch (const EngineError&) {
            inUse(path);
        }
        if (inWalMode(*store)) {
            inUse(path);
        }
    }
    const QFileInfo target(temporary);
    ScratchDirectory scratch(target.absoluteFilePath());
    step(CompactStep::ScratchMade);
    const QString copyPath = scratch.file(target.fileName());
    std::vector<std::int64_t> rows;
    std::uint32_t counter = 0;
    Findings findings;
    {
        // Writers wait until the check and the copy are done; another program's open write
        // transaction makes this wait, then fail with nothing changed.
        OwnTransaction reserved(*store, "BEGIN IMMEDIATE");
        rows = rowCounts(*store);
        counter = changeCounter(*store);
        findings = checkWhileCopying(path, counter, indexChecks(*store), copyPath);
        if (!findings.damage.isEmpty()) {
            const QString text = damageText(path, findings.damage);
            throw EngineError(leftoverCopy ? text + QLatin1Char(' ') + leftoverText(temporary) : text);
        }
        reserved.commit(); // nothing was written
    }
    if (leftoverCopy) {
        deleteFile(temporary);
    }
    step(CompactStep::CopyWritten);
    if (committedChangeCounter(*store) != counter) {
        inUse(path); // a write landed while the copy was made
    }
    // Written by SQLite from checked pages and synced: what remains is to rebuild the indexes it
    // took out of step, and to check that every row arrived, which costs a fraction of reading
    // the copy through again.
    const std::shared_ptr<SqliteConnection> copy = connect(copyPath);
    rebuildIndexes(*copy, findings.indexesOutOfStep);
    if (rowCounts(*copy) != rows) {
        throw EngineError(QStringLiteral("The compacted copy of the store %1 lacks rows; the store is left as it was.")
                              .arg(quoted(path)));
    }
    // Opened before it takes the shared name: whatever lies under that name later is never read.
    renameNoReplace(copyPath, target.absoluteFilePath());
    scratch.file(QString());
    step(CompactStep::CopyMoved);
    try {
        writeInto(*store, *copy, counter);
    } catch (...) {
        ::unlink(QFile::encodeName(target.absoluteFilePath()).constData());
        throw;
    }
    step(CompactStep::StoreWritten);
    copy->close();
    deleteFile(target.absoluteFilePath());
    syncDirectory(target.absolutePath());
    step(CompactStep::CopyDeleted);
}

void compactStore(const QString& pathOrAddress, const QString& temporary) {
    if (pg::isServerAddress(pathOrAddress)) {
        pg::compactServerStore(pg::PgConnection::open(pathOrAddress));
        return;
    }
    // Written into the store where it lies, never renamed over it: a connection that another
    // program holds open keeps seeing the store, and a link to a shared store stays a link.
    DBEngine().CompactInPlace(pathOrAddress, temporary);
}

std::int64_t storeSize(const QString& pathOrAddress) {
    if (pg::isServerAddress(pathOrAddress)) {
        return pg::serverStoreSize(pg::PgConnection::open(pathOrAddress));
    }
    return QFileInfo(pathOrAddress).size();
}

void createServerStore(const QString& address) {
    pg::createServerStore(pg::PgConnection::open(address));
}

bool serverHoldsStore(const QString& address) {
    return pg::serverHasStoreTables(pg::PgConnection::open(address));
}

} // namespace tw::engine
