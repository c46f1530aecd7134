// Compact of the benchmark store (1,000,000 rows) through our layer, in place, beside two floors:
// the bare in-place VACUUM of the same file, which also rewrites the store under its own journaled
// transaction, and the bare steps of the design we use (quick_check, VACUUM INTO a copy, sync it,
// back it up into the store), without and with the check of each index against its table. The
// bare steps without it leave out work the layer does, and so favour the bare side; with it, they
// leave out only the lock and the row counts.
#include "BenchSupport.h"
#include "platform/Engine.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace {

using bench::Fixture;
using bench::openRaw;
using bench::require;

/// A copy of the benchmark store that one benchmark may rewrite as often as it likes.
class ScratchStore {
public:
    ScratchStore() : m_path(m_dir.filePath(QStringLiteral("Tallowin.mdb"))) {
        if (!m_dir.isValid() || !QFile::copy(Fixture::get().store(), m_path)) {
            throw std::runtime_error("cannot copy the benchmark store");
        }
    }
    const QString& path() const { return m_path; }
    QString temporary() const { return m_dir.filePath(QStringLiteral("Tempowin.mdb")); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void BM_Compact_BareVacuum(benchmark::State& state) {
    const ScratchStore store;
    for (auto _ : state) {
        const bench::RawDb db = openRaw(store.path());
        require(sqlite3_exec(db.get(), "VACUUM", nullptr, nullptr, nullptr), db.get());
    }
}

/// An order-free sum over the rows a statement yields, each hashed over its values' bytes.
std::uint64_t rowDigest(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    require(sqlite3_prepare_v2(db, sql, -1, &raw, nullptr), db);
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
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
            // Whole numbers by their value: asking for their bytes would first turn them into text.
            if (sqlite3_column_type(statement.get(), c) == SQLITE_INTEGER) {
                const sqlite3_int64 v = sqlite3_column_int64(statement.get(), c);
                mix(reinterpret_cast<const unsigned char*>(&v), static_cast<int>(sizeof v));
            } else {
                mix(static_cast<const unsigned char*>(sqlite3_column_blob(statement.get(), c)),
                    sqlite3_column_bytes(statement.get(), c));
            }
        }
        sum += h;
    }
    return sum;
}

/// Each index of the store read whole, and its table's rows too, as the layer's check reads them.
void checkIndexes(sqlite3* db) {
    const char* const pairs[][2] = {
        {R"(SELECT "Project", "CustErrNum", rowid FROM "Custom Error Numbers" NOT INDEXED)",
         R"(SELECT "Project", "CustErrNum", rowid FROM "Custom Error Numbers" INDEXED BY "Project and number")"},
        {R"(SELECT "Project", rowid FROM "Project Names" NOT INDEXED)",
         R"(SELECT "Project", rowid FROM "Project Names" INDEXED BY "sqlite_autoindex_Project Names_1")"},
    };
    for (const auto& pair : pairs) {
        if (rowDigest(db, pair[0]) != rowDigest(db, pair[1])) {
            throw std::runtime_error("an index is out of step with its table");
        }
    }
}

void bareSteps(benchmark::State& state, bool withIndexCheck) {
    const ScratchStore store;
    const QByteArray copy = QFile::encodeName(store.temporary());
    for (auto _ : state) {
        const bench::RawDb db = openRaw(store.path());
        require(sqlite3_exec(db.get(), "PRAGMA quick_check", nullptr, nullptr, nullptr), db.get());
        if (withIndexCheck) {
            checkIndexes(db.get());
        }
        sqlite3_stmt* raw = nullptr;
        require(sqlite3_prepare_v2(db.get(), "VACUUM INTO ?1", -1, &raw, nullptr), db.get());
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> into(raw, &sqlite3_finalize);
        require(sqlite3_bind_text(into.get(), 1, copy.constData(), -1, SQLITE_TRANSIENT), db.get());
        if (sqlite3_step(into.get()) != SQLITE_DONE) {
            throw std::runtime_error(sqlite3_errmsg(db.get()));
        }
        {
            QFile file(store.temporary());
            if (!file.open(QIODevice::ReadWrite) || ::fsync(file.handle()) != 0) {
                throw std::runtime_error("cannot sync the compacted copy");
            }
        }
        {
            const bench::RawDb source = openRaw(store.temporary());
            sqlite3_backup* backup = sqlite3_backup_init(db.get(), "main", source.get(), "main");
            if (backup == nullptr) {
                throw std::runtime_error(sqlite3_errmsg(db.get()));
            }
            const int stepped = sqlite3_backup_step(backup, -1);
            require(sqlite3_backup_finish(backup), db.get());
            if (stepped != SQLITE_DONE) {
                throw std::runtime_error("the backup did not finish");
            }
        }
        QFile::remove(store.temporary());
    }
}

void BM_Compact_BareSteps(benchmark::State& state) {
    bareSteps(state, false);
}

void BM_Compact_BareStepsWithIndexCheck(benchmark::State& state) {
    bareSteps(state, true);
}

void BM_Compact_Layer(benchmark::State& state) {
    const ScratchStore store;
    tw::engine::DBEngine engine;
    for (auto _ : state) {
        engine.CompactInPlace(store.path(), store.temporary());
    }
}

BENCHMARK(BM_Compact_BareVacuum)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Compact_BareSteps)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Compact_BareStepsWithIndexCheck)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Compact_Layer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (!bench::initialise(&argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter({{"BM_Compact_Layer", "BM_Compact_BareVacuum"},
                                   {"BM_Compact_Layer", "BM_Compact_BareSteps"},
                                   {"BM_Compact_Layer", "BM_Compact_BareStepsWithIndexCheck"}},
                                  "aim: at most 1.2");
    return bench::runAll(reporter);
}
