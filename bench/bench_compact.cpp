// Compact of the benchmark store (1,065,536 rows) through our layer, in place, beside three floors
// measured in the same run, the two sides of each pair interleaved (one of each per repetition,
// the floor first on every other one) and the median of the per-repetition ratios reported. Each
// side rewrites a copy of the store of its own.
//
// Ours, DBEngine::CompactInPlace: the store's shape, leftovers of killed runs, a private locked
// folder; under a write lock of the store (BEGIN IMMEDIATE) the row counts and change counter,
// then at once, each on a thread and connection of its own: PRAGMA quick_check, VACUUM INTO the
// folder with a sync of the copy and the folder, and a scan of each index and of its table's
// columns (digests compared); the partial index rebuilt in the copy, the copy's row counts, the
// copy moved to its shared name, sqlite3_backup of the copy into the store under the store's
// journal, the copy deleted and the folder synced.
//
// Floors:
// - BareVacuum: sqlite3 "VACUUM" in place: SQLite's own copy and write back, no check.
// - BareCopyRestore: "VACUUM INTO" a copy, fsync of the copy and its folder, sqlite3_backup of
//   the copy into the store, the copy deleted and the folder synced: the copy and restore without
//   any check.
// - BareSameWork: the same SQLite work and syncs as ours with the bare C API, run the same way
//   (the check, the copy and the index scans on threads of their own); it leaves out only our
//   file-name safeties (shape, leftovers, private folder, rename, change-counter reads).
#include "BenchSupport.h"
#include "platform/Engine.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using bench::Fixture;
using bench::openRaw;
using bench::prepareRaw;
using bench::require;
using Clock = std::chrono::steady_clock;

/// A copy of the benchmark store that one side may rewrite as often as it likes.
class ScratchStore {
public:
    ScratchStore() : m_path(m_dir.filePath(QStringLiteral("Tallowin.mdb"))) {
        if (!m_dir.isValid() || !QFile::copy(Fixture::get().store(), m_path)) {
            throw std::runtime_error("cannot copy the benchmark store");
        }
    }
    const QString& path() const { return m_path; }
    QString temporary() const { return m_dir.filePath(QStringLiteral("Tempowin.mdb")); }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void exec(sqlite3* db, const char* sql) {
    require(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

void syncFile(const QString& path, bool directory) {
    const int fd = ::open(QFile::encodeName(path).constData(), directory ? O_RDONLY | O_DIRECTORY : O_RDWR);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!synced) {
        throw std::runtime_error("cannot sync " + path.toStdString());
    }
}

void vacuumInto(sqlite3* db, const QString& copy) {
    const bench::RawStatement into = prepareRaw(db, "VACUUM INTO ?1");
    const QByteArray name = QFile::encodeName(copy);
    require(sqlite3_bind_text(into.get(), 1, name.constData(), -1, SQLITE_TRANSIENT), db);
    if (sqlite3_step(into.get()) != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    syncFile(copy, false);
    syncFile(QFileInfo(copy).absolutePath(), true);
}

/// The copy's pages written over the store's in one journaled transaction of the store.
void restore(sqlite3* store, const QString& copy) {
    const bench::RawDb source = openRaw(copy);
    sqlite3_backup* backup = sqlite3_backup_init(store, "main", source.get(), "main");
    if (backup == nullptr) {
        throw std::runtime_error(sqlite3_errmsg(store));
    }
    const int stepped = sqlite3_backup_step(backup, -1);
    require(sqlite3_backup_finish(backup), store);
    if (stepped != SQLITE_DONE) {
        throw std::runtime_error("the backup did not finish");
    }
}

void removeCopy(const QString& copy) {
    QFile::remove(copy);
    syncFile(QFileInfo(copy).absolutePath(), true);
}

/// An order-free sum over the rows a statement yields, each hashed over its values' types and bytes.
std::uint64_t rowDigest(sqlite3* db, const char* sql) {
    const bench::RawStatement statement = prepareRaw(db, sql);
    const int columns = sqlite3_column_count(statement.get());
    std::uint64_t sum = 0;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        std::uint64_t h = 1469598103934665603ULL;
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
                mix(static_cast<const unsigned char*>(sqlite3_column_blob(statement.get(), c)),
                    sqlite3_column_bytes(statement.get(), c));
            }
        }
        sum += h;
    }
    return sum;
}

std::int64_t countOf(sqlite3* db, const char* sql) {
    const bench::RawStatement count = prepareRaw(db, sql);
    return sqlite3_step(count.get()) == SQLITE_ROW ? sqlite3_column_int64(count.get(), 0) : -1;
}

std::vector<std::int64_t> rowCounts(sqlite3* db) {
    return {countOf(db, R"(SELECT count(*) FROM "Custom Error Numbers" NOT INDEXED)"),
            countOf(db, R"(SELECT count(*) FROM "VB Error Codes" NOT INDEXED)")};
}

// Each comparable index of the store, read from its table and from itself.
const char* const kIndexReads[][2] = {
    {R"(SELECT "Project", "CustErrNum", rowid FROM "Custom Error Numbers" NOT INDEXED)",
     R"(SELECT "Project", "CustErrNum", rowid FROM "Custom Error Numbers" INDEXED BY "Project and number")"},
    {R"(SELECT "CustErrNum", rowid FROM "Custom Error Numbers" NOT INDEXED)",
     R"(SELECT "CustErrNum", rowid FROM "Custom Error Numbers" INDEXED BY "Error number")"},
    {R"(SELECT "Project", rowid FROM "Project Names" NOT INDEXED)",
     R"(SELECT "Project", rowid FROM "Project Names" INDEXED BY "sqlite_autoindex_Project Names_1")"},
};

/// Our steps' SQLite work done bare: see the head of this file.
void sameWorkBare(const ScratchStore& store) {
    const QString copy = store.temporary();
    const bench::RawDb db = openRaw(store.path());
    exec(db.get(), "BEGIN IMMEDIATE");
    const std::vector<std::int64_t> rows = rowCounts(db.get());
    std::vector<std::uint64_t> digests(std::size(kIndexReads) * 2);
    std::vector<std::function<void()>> tasks{
        [&] { exec(openRaw(store.path()).get(), "PRAGMA quick_check"); },
        [&] { vacuumInto(openRaw(store.path()).get(), copy); },
    };
    for (std::size_t i = 0; i < digests.size(); ++i) {
        tasks.emplace_back([&, i] { digests[i] = rowDigest(openRaw(store.path()).get(), kIndexReads[i / 2][i % 2]); });
    }
    {
        std::vector<std::jthread> threads;
        for (const auto& task : tasks) {
            threads.emplace_back(task);
        }
    }
    for (std::size_t i = 0; i < digests.size(); i += 2) {
        if (digests[i] != digests[i + 1]) {
            throw std::runtime_error("an index is out of step with its table");
        }
    }
    exec(db.get(), "COMMIT");
    {
        const bench::RawDb copied = openRaw(copy);
        exec(copied.get(), R"(REINDEX "Project Names beyond ASCII")");
        if (rowCounts(copied.get()) != rows) {
            throw std::runtime_error("the copy lacks rows");
        }
    }
    restore(db.get(), copy);
    removeCopy(copy);
}

void copyRestoreBare(const ScratchStore& store) {
    const bench::RawDb db = openRaw(store.path());
    vacuumInto(db.get(), store.temporary());
    restore(db.get(), store.temporary());
    removeCopy(store.temporary());
}

void vacuumBare(const ScratchStore& store) {
    exec(openRaw(store.path()).get(), "VACUUM");
}

void ours(const ScratchStore& store) {
    tw::engine::DBEngine().CompactInPlace(store.path(), store.temporary());
}

double timed(const std::function<void(const ScratchStore&)>& side, const ScratchStore& store) {
    const auto start = Clock::now();
    side(store);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// Ours and a floor, once each per repetition on stores of their own, in alternating order.
void interleaved(benchmark::State& state, const std::string& figure,
                 const std::function<void(const ScratchStore&)>& floor) {
    const ScratchStore oursStore;
    const ScratchStore floorStore;
    // Once untimed each, so that every timed run compacts an already compact store.
    ours(oursStore);
    floor(floorStore);
    bench::interleaved(
        state, figure, "<= 1.2x", "ms", [&] { return timed(ours, oursStore); },
        [&] { return timed(floor, floorStore); });
}

void BM_Compact_Layer_vs_BareVacuum(benchmark::State& state) {
    interleaved(state, "compact, ours / in-place VACUUM", vacuumBare);
}

void BM_Compact_Layer_vs_BareCopyRestore(benchmark::State& state) {
    interleaved(state, "compact, ours / VACUUM INTO + sync + restore, no check", copyRestoreBare);
}

void BM_Compact_Layer_vs_BareSameWork(benchmark::State& state) {
    interleaved(state, "compact, ours / the same work bare", sameWorkBare);
}

BENCHMARK(BM_Compact_Layer_vs_BareVacuum)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_Compact_Layer_vs_BareCopyRestore)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_Compact_Layer_vs_BareSameWork)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

} // namespace

int main(int argc, char** argv) {
    if (!bench::initialise(&argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter({}, "each pair interleaved: ours / floor is its ratio counter");
    return bench::runAll(reporter);
}
