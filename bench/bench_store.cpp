// The store's two hot look-ups through our layer, each beside bare SQLite doing the same work on
// an already open connection, on a store of 1,000,000 rows across 10,000 projects.
#include "BenchSupport.h"
#include "platform/Engine.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bench::Fixture;
using bench::openRaw;
using bench::prepareRaw;
using bench::RawDb;
using bench::RawStatement;
using bench::require;

const char* const kMinSql = "SELECT MIN([CustErrNum]) AS [MinofCustErrNum] FROM [Custom Error Numbers] "
                            "WHERE [Project] = ?1";
const char* const kDistinctSql = "SELECT DISTINCT [Project] FROM [Custom Error Numbers] ORDER BY [Project]";

void BM_LowestNumber_Bare(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    const RawDb db = openRaw(f.store());
    std::size_t i = 0;
    for (auto _ : state) {
        const RawStatement s = prepareRaw(db.get(), kMinSql);
        const std::string& project = f.projectUtf8(i++);
        sqlite3_bind_text(s.get(), 1, project.data(), static_cast<int>(project.size()), SQLITE_TRANSIENT);
        require(sqlite3_step(s.get()), db.get());
        benchmark::DoNotOptimize(sqlite3_column_int64(s.get(), 0));
    }
}

// The floor of floors: one statement prepared once and reused, as our layer's statement cache does.
void BM_LowestNumber_BarePrepared(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    const RawDb db = openRaw(f.store());
    const RawStatement s = prepareRaw(db.get(), kMinSql, SQLITE_PREPARE_PERSISTENT);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& project = f.projectUtf8(i++);
        sqlite3_bind_text(s.get(), 1, project.data(), static_cast<int>(project.size()), SQLITE_TRANSIENT);
        require(sqlite3_step(s.get()), db.get());
        benchmark::DoNotOptimize(sqlite3_column_int64(s.get(), 0));
        sqlite3_reset(s.get());
    }
}

void BM_LowestNumber_Layer(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    tw::engine::Database db = tw::engine::Database::open(f.store());
    std::size_t i = 0;
    for (auto _ : state) {
        const tw::engine::Recordset rs =
            db.OpenRecordset(tw::engine::Query::readOnly(QString::fromLatin1(kMinSql), {f.project(i++)}));
        benchmark::DoNotOptimize(rs.Field(QStringLiteral("MinofCustErrNum")).toInteger());
    }
}

// A command opens its own connection: the same look-up with the connection's cost included.
void BM_LowestNumber_LayerOpenPerCall(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    tw::engine::DBEngine engine;
    std::size_t i = 0;
    for (auto _ : state) {
        tw::engine::Database db = engine.Workspaces(0).OpenDatabase(f.store());
        const tw::engine::Recordset rs =
            db.OpenRecordset(tw::engine::Query::readOnly(QString::fromLatin1(kMinSql), {f.project(i++)}));
        benchmark::DoNotOptimize(rs.Field(QStringLiteral("MinofCustErrNum")).toInteger());
    }
}

void BM_ProjectList_Bare(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    const RawDb db = openRaw(f.store());
    for (auto _ : state) {
        const RawStatement s = prepareRaw(db.get(), kDistinctSql);
        std::vector<std::string> names;
        while (sqlite3_step(s.get()) == SQLITE_ROW) {
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)),
                               static_cast<std::size_t>(sqlite3_column_bytes(s.get(), 0)));
        }
        benchmark::DoNotOptimize(names.size());
    }
}

void BM_ProjectList_Layer(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    tw::engine::Database db = tw::engine::Database::open(f.store());
    for (auto _ : state) {
        const tw::engine::Recordset rs =
            db.OpenRecordset(tw::engine::Query::readOnly(QString::fromLatin1(kDistinctSql)));
        benchmark::DoNotOptimize(rs.rowCount());
    }
}

BENCHMARK(BM_LowestNumber_Bare);
BENCHMARK(BM_LowestNumber_BarePrepared);
BENCHMARK(BM_LowestNumber_Layer);
BENCHMARK(BM_LowestNumber_LayerOpenPerCall);
BENCHMARK(BM_ProjectList_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectList_Layer)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter({{"BM_LowestNumber_Layer", "BM_LowestNumber_Bare"},
                                   {"BM_LowestNumber_Layer", "BM_LowestNumber_BarePrepared"},
                                   {"BM_LowestNumber_LayerOpenPerCall", "BM_LowestNumber_Bare"},
                                   {"BM_ProjectList_Layer", "BM_ProjectList_Bare"}},
                                  "aim: at most 1.5 on an open connection");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
