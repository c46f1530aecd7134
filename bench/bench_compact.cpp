// Compact of the benchmark store (1,000,000 rows) through our layer, in place, beside its floor:
// the bare in-place VACUUM of the same file, which also rewrites the store under its own
// journaled transaction.
#include "BenchSupport.h"
#include "platform/Engine.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>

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

void BM_Compact_Layer(benchmark::State& state) {
    const ScratchStore store;
    tw::engine::DBEngine engine;
    for (auto _ : state) {
        engine.CompactInPlace(store.path(), store.temporary());
    }
}

BENCHMARK(BM_Compact_BareVacuum)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Compact_Layer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter({{"BM_Compact_Layer", "BM_Compact_BareVacuum"}}, "aim: at most 1.2");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
