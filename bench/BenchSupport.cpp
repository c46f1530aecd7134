/*
 * Builds the large store the SQLite benchmarks share and turns their times into ratios against a
 * bare floor. Fixture fills the store once, through the raw helpers that throw on an SQLite error.
 * Figures reach the summary file by two paths: RatioReporter pairs benchmarks by name after they
 * have all run, while interleaved measures both sides in turn within one benchmark. Both end in
 * summarise.
 */
#include "BenchSupport.h"

#include "store/Schema.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string_view>

namespace bench {

namespace {
constexpr int kProjects = 10000;
constexpr int kRowsPerProject = 100;

// Times as Google Benchmark reports them here: in the unit each benchmark chose.
std::string shownTime(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", t);
    return text;
}

QString projectName(int i) {
    return QStringLiteral("Project%1").arg(i, 5, 10, QLatin1Char('0'));
}

} // namespace

void require(int rc, sqlite3* db) {
    // DONE and ROW are what a successful sqlite3_step gives, so one check serves for opening,
    // preparing and stepping.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

using RawDb = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;

RawDb openRaw(const QString& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite usually hands back a handle even when the open fails. Owning it before the check
    // closes it when require throws, and require still needs it for the message.
    RawDb db(raw, &sqlite3_close_v2);
    require(rc, db.get());
    return db;
}

RawStatement prepareRaw(sqlite3* db, const char* sql, unsigned flags) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, flags, &raw, nullptr);
    RawStatement statement(raw, &sqlite3_finalize);
    require(rc, db);
    return statement;
}

Fixture& Fixture::get() {
    // Built on the first call, which takes the time of over a million inserts, so callers should
    // fetch it before their timed loop.
    static Fixture fixture;
    return fixture;
}

Fixture::Fixture()
    : m_store(m_dir.filePath(QStringLiteral("Tallowin.mdb"))), m_bigProject(QStringLiteral("BigProject")) {
    tw::createStore(m_store);
    for (int p = 0; p < kProjects; ++p) {
        m_names.push_back(projectName(p));
        m_utf8.push_back(m_names.back().toStdString());
    }
    // Rows accumulate over years, not project by project: insert them in a shuffled order, the
    // big project's 65,536 numbers among them.
    struct Pending {
        int project; // -1: the big project
        int number;
    };
    std::vector<Pending> rows;
    rows.reserve(static_cast<std::size_t>(kProjects * kRowsPerProject + 65536));
    for (int p = 0; p < kProjects; ++p) {
        for (int n = 0; n < kRowsPerProject; ++n) {
            // Each project gets the numbers 32767 down to 32668.
            rows.push_back({p, 32767 - n});
        }
    }
    for (int n = 32767; n >= -32768; --n) {
        rows.push_back({-1, n});
    }
    // The fixed seed gives the same insertion order, and so a like file layout, from run to run.
    std::mt19937 random(20261220);
    std::shuffle(rows.begin(), rows.end(), random);

    const std::string big = m_bigProject.toStdString();
    const RawDb db = openRaw(m_store);
    // One transaction for all the rows; without it each insert would commit by itself.
    require(sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr), db.get());
    const RawStatement insert = prepareRaw(db.get(), "INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], "
                                                     "[CustFunctionName], [CustErrMB2]) VALUES (?1, ?2, ?3, 16)");
    for (const Pending& row : rows) {
        const std::string& project = row.project < 0 ? big : m_utf8[static_cast<std::size_t>(row.project)];
        const std::string function = "Procedure" + std::to_string(32767 - row.number);
        // The project text outlives the step, so SQLite may point at it. The function name below
        // dies with this pass while its binding stays until the next, so that one is copied.
        sqlite3_bind_text(insert.get(), 1, project.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(insert.get(), 2, row.number);
        sqlite3_bind_text(insert.get(), 3, function.c_str(), -1, SQLITE_TRANSIENT);
        require(sqlite3_step(insert.get()), db.get());
        sqlite3_reset(insert.get());
    }
    require(sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr), db.get());
    // Spread the look-ups over the whole range rather than walking it in order.
    std::vector<QString> names;
    std::vector<std::string> utf8;
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        // 7919 shares no factor with 10,000, so each project comes up exactly once: i = 1 takes
        // Project07919, i = 2 takes Project05838 (15838 less 10000). Another count of projects
        // must keep this true.
        const std::size_t j = (i * 7919) % m_names.size();
        names.push_back(m_names[j]);
        utf8.push_back(m_utf8[j]);
    }
    // Both lists were reordered by the same j, so an index still names the same project in each.
    m_names.swap(names);
    m_utf8.swap(utf8);
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
            // Keyed by the function name alone, without suffixes such as the iteration count, so
            // that it matches the names in m_pairs. Aggregates are left out, and of several
            // repetitions the last one stays.
            m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
            m_units[run.run_name.function_name] = benchmark::GetTimeUnitString(run.time_unit);
        }
    }
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\nratio to the bare floor measured in the same run (%s)\n", m_aim.c_str());
    for (const auto& [ours, floor] : m_pairs) {
        const auto a = m_times.find(ours);
        const auto b = m_times.find(floor);
        // A pair is skipped when either side was filtered out or failed. The times are divided as
        // they stand, so both benchmarks of a pair must use the same unit: 30 us over 20 us shows
        // 1.50x.
        if (a != m_times.end() && b != m_times.end() && b->second > 0) {
            std::printf("  %-36s / %-32s %6.2fx\n", ours.c_str(), floor.c_str(), a->second / b->second);
            const auto goal = m_goals.find(ours);
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.2fx", a->second / b->second);
            summarise(ours + " / " + floor, shownTime(a->second) + " " + m_units[ours],
                      shownTime(b->second) + " " + m_units[floor], ratio, goal == m_goals.end() ? m_aim : goal->second);
        }
    }
}

void summarise(const std::string& figure, const std::string& ours, const std::string& floor, const std::string& ratio,
               const std::string& goal) {
    const char* file = std::getenv("TRAPWISE_BENCH_SUMMARY");
    if (file == nullptr || *file == '\0') {
        return;
    }
    // Appending lets several benchmark programs add to one table. The fields are split by tabs, so
    // none may contain one.
    if (std::FILE* out = std::fopen(file, "a")) {
        std::fprintf(out, "%s\t%s\t%s\t%s\t%s\n", figure.c_str(), ours.c_str(), floor.c_str(), ratio.c_str(),
                     goal.c_str());
        std::fclose(out);
    }
}

namespace {
long statusKiB(const char* key) {
    std::FILE* in = std::fopen("/proc/self/status", "r");
    if (in == nullptr) {
        return -1;
    }
    char line[256];
    long kib = -1;
    const std::size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, in) != nullptr) {
        if (std::strncmp(line, key, n) == 0) {
            // The key includes its colon, so the number follows directly; strtol skips the blanks
            // before it and stops at the unit. A missing key leaves -1.
            kib = std::strtol(line + n, nullptr, 10);
            break;
        }
    }
    std::fclose(in);
    return kib;
}
} // namespace

long residentKiB() {
    return statusKiB("VmRSS:");
}

long peakResidentKiB() {
    return statusKiB("VmHWM:");
}

bool initialise(int* argc, char** argv) {
    benchmark::Initialize(argc, argv);
    return !benchmark::ReportUnrecognizedArguments(*argc, argv);
}

int runAll(RatioReporter& reporter) {
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // For an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3.
    return v.empty() ? 0 : v[v.size() / 2];
}

namespace {
std::string shown(double value, const char* unit) {
    char text[48];
    std::snprintf(text, sizeof text, "%.3g %s", value, unit);
    return text;
}

} // namespace

void interleaved(benchmark::State& state, const std::string& figure, const std::string& goal, const char* unit,
                 const Side& ours, const Side& floor) {
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> ratios;
    std::size_t i = 0;
    for (auto _ : state) {
        double x = 0;
        double y = 0;
        // Swapping who goes first spreads the effect of a warm cache or a drifting machine over
        // both sides.
        if (i++ % 2 == 0) {
            x = ours();
            y = floor();
        } else {
            y = floor();
            x = ours();
        }
        if (x < 0 || y < 0) {
            state.SkipWithError("a side failed");
            return;
        }
        a.push_back(x);
        b.push_back(y);
        ratios.push_back(y > 0 ? x / y : 0);
        // The library wants seconds. A rate is inverted, 200 saves/s becoming 0.005, and any other
        // figure is read as milliseconds, 250 becoming 0.25. The benchmark must be registered with
        // manual time for this to count.
        state.SetIterationTime(std::string_view(unit) == "saves/s" ? 1.0 / x : x / 1000.0);
    }
    // The median of the ratios, not the ratio of the medians, so each ratio compares two runs made
    // close together.
    const double ratio = median(ratios);
    state.counters["ours"] = median(a);
    state.counters["floor"] = median(b);
    state.counters["ratio"] = ratio;
    char r[32];
    if (std::string_view(unit) == "saves/s") {
        std::snprintf(r, sizeof r, "%.0f%%", ratio * 100);
    } else {
        std::snprintf(r, sizeof r, "%.2fx", ratio);
    }
    summarise(figure, shown(median(a), unit), shown(median(b), unit), r, goal);
}

} // namespace bench
