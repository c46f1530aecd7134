// Compact of the benchmark store (1,000,000 rows) through our layer, in place, beside two floors:
// the bare in-place VACUUM of the same file, which also rewrites the store under its own journaled
// transaction, and the bare steps of the design we use (quick_check, VACUUM INTO a copy, sync it,
// back it up into the store). The second leaves out what the layer adds on top: the lock, the
// check of each index against its table and the row counts.
#include "BenchSupport.h"
#include "platform/Engine.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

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

void BM_Compact_BareSteps(benchmark::State& state) {
    const ScratchStore store;
    const QByteArray copy = QFile::encodeName(store.temporary());
    for (auto _ : state) {
        const bench::RawDb db = openRaw(store.path());
        require(sqlite3_exec(db.get(), "PRAGMA quick_check", nullptr, nullptr, nullptr), db.get());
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

void BM_Compact_Layer(benchmark::State& state) {
    const ScratchStore store;
    tw::engine::DBEngine engine;
    for (auto _ : state) {
        engine.CompactInPlace(store.path(), store.temporary());
    }
}

BENCHMARK(BM_Compact_BareVacuum)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Compact_BareSteps)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Compact_Layer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (!bench::initialise(&argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter(
        {{"BM_Compact_Layer", "BM_Compact_BareVacuum"}, {"BM_Compact_Layer", "BM_Compact_BareSteps"}},
        "aim: at most 1.2");
    return bench::runAll(reporter);
}
