// The store's two hot look-ups through our layer, each beside bare SQLite doing the same work on
// an already open connection, on a store of 1,000,000 rows across 10,000 projects.
#include "platform/Engine.h"
#include "store/Schema.h"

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

constexpr int kProjects = 10000;
constexpr int kRowsPerProject = 100;

const char* const kMinSql = "SELECT MIN([CustErrNum]) AS [MinofCustErrNum] FROM [Custom Error Numbers] "
                            "WHERE [Project] = ?1";
const char* const kDistinctSql = "SELECT DISTINCT [Project] FROM [Custom Error Numbers] ORDER BY [Project]";

QString projectName(int i) {
    return QStringLiteral("Project%1").arg(i, 5, 10, QLatin1Char('0'));
}

void require(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

using RawDb = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;

RawDb openRaw(const QString& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    RawDb db(raw, &sqlite3_close_v2);
    require(rc, db.get());
    return db;
}

/// Built once per run: the store and the project names the look-ups cycle through.
class Fixture {
public:
    static Fixture& get() {
        static Fixture fixture;
        return fixture;
    }
    const QString& store() const { return m_store; }
    const QString& project(std::size_t i) const { return m_names[i % m_names.size()]; }
    const std::string& projectUtf8(std::size_t i) const { return m_utf8[i % m_utf8.size()]; }

private:
    Fixture() : m_store(m_dir.filePath(QStringLiteral("Tallowin.mdb"))) {
        tw::createStore(m_store);
        const RawDb db = openRaw(m_store);
        require(sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr), db.get());
        sqlite3_stmt* raw = nullptr;
        require(sqlite3_prepare_v2(db.get(),
                                   "INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], [CustFunctionName], "
                                   "[CustErrMB2]) VALUES (?1, ?2, ?3, 16)",
                                   -1, &raw, nullptr),
                db.get());
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> insert(raw, &sqlite3_finalize);
        for (int p = 0; p < kProjects; ++p) {
            m_names.push_back(projectName(p));
            m_utf8.push_back(m_names.back().toStdString());
            for (int n = 0; n < kRowsPerProject; ++n) {
                const std::string function = "Procedure" + std::to_string(n);
                sqlite3_bind_text(insert.get(), 1, m_utf8.back().c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int(insert.get(), 2, 32767 - n);
                sqlite3_bind_text(insert.get(), 3, function.c_str(), -1, SQLITE_TRANSIENT);
                require(sqlite3_step(insert.get()), db.get());
                sqlite3_reset(insert.get());
            }
        }
        require(sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr), db.get());
        // Spread the look-ups over the whole range rather than walking it in order.
        std::vector<QString> names;
        std::vector<std::string> utf8;
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            const std::size_t j = (i * 7919) % m_names.size();
            names.push_back(m_names[j]);
            utf8.push_back(m_utf8[j]);
        }
        m_names.swap(names);
        m_utf8.swap(utf8);
    }

    QTemporaryDir m_dir;
    QString m_store;
    std::vector<QString> m_names;
    std::vector<std::string> m_utf8;
};

void BM_LowestNumber_Bare(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    const RawDb db = openRaw(f.store());
    std::size_t i = 0;
    for (auto _ : state) {
        sqlite3_stmt* s = nullptr;
        require(sqlite3_prepare_v2(db.get(), kMinSql, -1, &s, nullptr), db.get());
        const std::string& project = f.projectUtf8(i++);
        sqlite3_bind_text(s, 1, project.data(), static_cast<int>(project.size()), SQLITE_TRANSIENT);
        require(sqlite3_step(s), db.get());
        benchmark::DoNotOptimize(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
    }
}

// The floor of floors: one statement prepared once and reused, as our layer's statement cache does.
void BM_LowestNumber_BarePrepared(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    const RawDb db = openRaw(f.store());
    sqlite3_stmt* raw = nullptr;
    require(sqlite3_prepare_v3(db.get(), kMinSql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr), db.get());
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> s(raw, &sqlite3_finalize);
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
    tw::dao::Database db = tw::dao::Database::open(f.store());
    std::size_t i = 0;
    for (auto _ : state) {
        const tw::dao::Recordset rs =
            db.OpenRecordset(tw::dao::Query::readOnly(QString::fromLatin1(kMinSql), {f.project(i++)}));
        benchmark::DoNotOptimize(rs.Field(QStringLiteral("MinofCustErrNum")).toInteger());
    }
}

// A command opens its own connection: the same look-up with the connection's cost included.
void BM_LowestNumber_LayerOpenPerCall(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    tw::dao::DBEngine engine;
    std::size_t i = 0;
    for (auto _ : state) {
        tw::dao::Database db = engine.Workspaces(0).OpenDatabase(f.store());
        const tw::dao::Recordset rs =
            db.OpenRecordset(tw::dao::Query::readOnly(QString::fromLatin1(kMinSql), {f.project(i++)}));
        benchmark::DoNotOptimize(rs.Field(QStringLiteral("MinofCustErrNum")).toInteger());
    }
}

void BM_ProjectList_Bare(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    const RawDb db = openRaw(f.store());
    for (auto _ : state) {
        sqlite3_stmt* s = nullptr;
        require(sqlite3_prepare_v2(db.get(), kDistinctSql, -1, &s, nullptr), db.get());
        std::vector<std::string> names;
        while (sqlite3_step(s) == SQLITE_ROW) {
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                               static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        }
        sqlite3_finalize(s);
        benchmark::DoNotOptimize(names.size());
    }
}

void BM_ProjectList_Layer(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    tw::dao::Database db = tw::dao::Database::open(f.store());
    for (auto _ : state) {
        const tw::dao::Recordset rs = db.OpenRecordset(tw::dao::Query::readOnly(QString::fromLatin1(kDistinctSql)));
        benchmark::DoNotOptimize(rs.rowCount());
    }
}

BENCHMARK(BM_LowestNumber_Bare);
BENCHMARK(BM_LowestNumber_BarePrepared);
BENCHMARK(BM_LowestNumber_Layer);
BENCHMARK(BM_LowestNumber_LayerOpenPerCall);
BENCHMARK(BM_ProjectList_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectList_Layer)->Unit(benchmark::kMillisecond);

/// Prints the usual table, then each of our figures as a multiple of its bare floor.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_LowestNumber_Layer", "BM_LowestNumber_Bare"},
            {"BM_LowestNumber_Layer", "BM_LowestNumber_BarePrepared"},
            {"BM_LowestNumber_LayerOpenPerCall", "BM_LowestNumber_Bare"},
            {"BM_ProjectList_Layer", "BM_ProjectList_Bare"},
        };
        std::printf("\nratio to the bare SQLite floor (aim: at most 1.5 on an open connection)\n");
        for (const auto& [ours, floor] : pairs) {
            const auto a = m_times.find(ours);
            const auto b = m_times.find(floor);
            if (a != m_times.end() && b != m_times.end() && b->second > 0) {
                std::printf("  %-34s / %-30s %6.2fx\n", ours, floor, a->second / b->second);
            }
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
