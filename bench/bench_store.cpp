// The store's hot look-ups through our layer, each beside bare SQLite running the program's own
// query text on an already open connection, on a store of 1,000,000 rows across 10,000 projects
// plus one project of 65,536 rows.
#include "BenchSupport.h"
#include "platform/Engine.h"
#include "store/CustomErrorQueries.h"
#include "store/ProjectList.h"
#include "store/ProjectSpelling.h"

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

// The floors: one index entry for the lowest number, every row for the plain DISTINCT.
const char* const kMinFloorSql = "SELECT MIN([CustErrNum]) AS [MinofCustErrNum] FROM [Custom Error Numbers] "
                                 "WHERE [Project] = ?1";
const char* const kDistinctSql = "SELECT DISTINCT [Project] FROM [Custom Error Numbers] ORDER BY [Project]";

std::string lowestNumberSql() {
    return tw::queries::lowestNumber(tw::Variant(QString())).sql.toStdString();
}

tw::engine::Query projectListQuery(tw::engine::Database& db) {
    return tw::projectlist::ensuredListQuery(db);
}

std::string projectListSql(tw::engine::Database& db) {
    return projectListQuery(db).sql.toStdString();
}

void bareLowest(benchmark::State& state, const std::string& sql, bool big) {
    const Fixture& f = Fixture::get();
    const RawDb db = openRaw(f.store());
    const RawStatement s = prepareRaw(db.get(), sql.c_str(), SQLITE_PREPARE_PERSISTENT);
    const std::string bigName = f.bigProject().toStdString();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& project = big ? bigName : f.projectUtf8(i++);
        sqlite3_bind_text(s.get(), 1, project.data(), static_cast<int>(project.size()), SQLITE_TRANSIENT);
        require(sqlite3_step(s.get()), db.get());
        benchmark::DoNotOptimize(sqlite3_column_int64(s.get(), 0));
        sqlite3_reset(s.get());
    }
}

void layerLowest(benchmark::State& state, bool big) {
    const Fixture& f = Fixture::get();
    tw::engine::Database db = tw::engine::Database::open(f.store());
    std::size_t i = 0;
    for (auto _ : state) {
        const tw::engine::Recordset rs =
            db.OpenRecordset(tw::queries::lowestNumber(big ? f.bigProject() : f.project(i++)));
        benchmark::DoNotOptimize(rs.Field(QStringLiteral("MinofCustErrNum")).toInteger());
    }
}

// The program's query text, prepared once: the same work as our layer does.
void BM_LowestNumber_Bare(benchmark::State& state) {
    bareLowest(state, lowestNumberSql(), false);
}
void BM_LowestNumber_Layer(benchmark::State& state) {
    layerLowest(state, false);
}
void BM_LowestNumber_Floor(benchmark::State& state) {
    bareLowest(state, kMinFloorSql, false);
}
void BM_LowestNumberBig_Bare(benchmark::State& state) {
    bareLowest(state, lowestNumberSql(), true);
}
void BM_LowestNumberBig_Layer(benchmark::State& state) {
    layerLowest(state, true);
}
void BM_LowestNumberBig_Floor(benchmark::State& state) {
    bareLowest(state, kMinFloorSql, true);
}

// A command opens its own connection: the same look-up with the connection's cost included.
void BM_LowestNumber_LayerOpenPerCall(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    tw::engine::DBEngine engine;
    std::size_t i = 0;
    for (auto _ : state) {
        tw::engine::Database db = engine.Workspaces(0).OpenDatabase(f.store());
        const tw::engine::Recordset rs = db.OpenRecordset(tw::queries::lowestNumber(f.project(i++)));
        benchmark::DoNotOptimize(rs.Field(QStringLiteral("MinofCustErrNum")).toInteger());
    }
}

std::size_t bareNames(sqlite3* db, const char* sql) {
    const RawStatement s = prepareRaw(db, sql);
    std::vector<std::string> names;
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)),
                           static_cast<std::size_t>(sqlite3_column_bytes(s.get(), 0)));
    }
    return names.size();
}

// The program's list query, bare.
void BM_ProjectList_Bare(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    tw::engine::Database ours = tw::engine::Database::open(f.store());
    const std::string sql = projectListSql(ours);
    const RawDb db = openRaw(f.store());
    for (auto _ : state) {
        benchmark::DoNotOptimize(bareNames(db.get(), sql.c_str()));
    }
}

// The list as LoadProjectList makes it: the query chosen for this store, then its rows.
void BM_ProjectList_Layer(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    tw::engine::Database db = tw::engine::Database::open(f.store());
    for (auto _ : state) {
        const tw::engine::Recordset rs = db.OpenRecordset(projectListQuery(db));
        benchmark::DoNotOptimize(rs.rowCount());
    }
}

// DISTINCT over every row: what the list cost before it was kept by the store.
void BM_ProjectList_DistinctBare(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    const RawDb db = openRaw(f.store());
    for (auto _ : state) {
        benchmark::DoNotOptimize(bareNames(db.get(), kDistinctSql));
    }
}

// The typed project mapped to its stored spelling, as every command now does first: a name the
// store finds itself (one index look-up), and a name it does not know (the whole list folded).
void BM_StoredSpelling_Known(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    tw::engine::Database db = tw::engine::Database::open(f.store());
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tw::storedProjectSpelling(db, f.project(i++).toUpper()));
    }
}

void BM_StoredSpelling_New(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    tw::engine::Database db = tw::engine::Database::open(f.store());
    for (auto _ : state) {
        benchmark::DoNotOptimize(tw::storedProjectSpelling(db, QStringLiteral("A project not yet stored")));
    }
}

// The one-time cost of a store without the kept list gaining it: the list built from 1,065,536
// rows in one write transaction.
void BM_ProjectList_GainedByOldStore(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    tw::engine::Database db = tw::engine::Database::open(f.store());
    for (auto _ : state) {
        state.PauseTiming();
        {
            const RawDb raw = openRaw(f.store());
            require(sqlite3_exec(raw.get(),
                                 "DROP TRIGGER [Project Names on insert]; DROP TRIGGER [Project Names on delete]; "
                                 "DROP TRIGGER [Project Names on update]; DROP TABLE [Project Names]",
                                 nullptr, nullptr, nullptr),
                    raw.get());
        }
        state.ResumeTiming();
        if (!tw::projectlist::ensure(db)) {
            state.SkipWithError("the list was not made");
        }
    }
}

BENCHMARK(BM_LowestNumber_Bare);
BENCHMARK(BM_LowestNumber_Layer);
BENCHMARK(BM_LowestNumber_Floor);
BENCHMARK(BM_LowestNumberBig_Bare);
BENCHMARK(BM_LowestNumberBig_Layer);
BENCHMARK(BM_LowestNumberBig_Floor);
BENCHMARK(BM_LowestNumber_LayerOpenPerCall);
BENCHMARK(BM_ProjectList_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectList_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectList_DistinctBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredSpelling_Known);
BENCHMARK(BM_StoredSpelling_New)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectList_GainedByOldStore)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!bench::initialise(&argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter({{"BM_LowestNumber_Layer", "BM_LowestNumber_Bare"},
                                   {"BM_LowestNumber_Layer", "BM_LowestNumber_Floor"},
                                   {"BM_LowestNumberBig_Layer", "BM_LowestNumberBig_Bare"},
                                   {"BM_LowestNumberBig_Layer", "BM_LowestNumberBig_Floor"},
                                   {"BM_LowestNumber_LayerOpenPerCall", "BM_LowestNumber_Floor"},
                                   {"BM_ProjectList_Layer", "BM_ProjectList_Bare"},
                                   {"BM_ProjectList_Layer", "BM_ProjectList_DistinctBare"},
                                   {"BM_StoredSpelling_Known", "BM_LowestNumber_Floor"}},
                                  "aim: at most 1.5 on an open connection");
    return bench::runAll(reporter);
}
