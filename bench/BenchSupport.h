#pragma once

// A store of 1,000,000 rows across 10,000 projects plus one big project, built once per run, and a reporter that
// prints each of our figures as a multiple of its bare SQLite floor.
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bench {

void require(int rc, sqlite3* db);

using RawDb = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;
RawDb openRaw(const QString& path);

using RawStatement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;
RawStatement prepareRaw(sqlite3* db, const char* sql, unsigned flags = 0);

/// Built once per run: the store and the project names the look-ups cycle through, with one big
/// project holding every number from 32767 down to -32768.
class Fixture {
public:
    static Fixture& get();
    const QString& store() const { return m_store; }
    const QString& project(std::size_t i) const { return m_names[i % m_names.size()]; }
    const std::string& projectUtf8(std::size_t i) const { return m_utf8[i % m_utf8.size()]; }
    const QString& bigProject() const { return m_bigProject; }

private:
    Fixture();
    QTemporaryDir m_dir;
    QString m_store;
    QString m_bigProject;
    std::vector<QString> m_names;
    std::vector<std::string> m_utf8;
};

/// Prints the usual table, then each (ours, floor) pair as a ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::vector<std::pair<std::string, std::string>> pairs, std::string aim)
        : m_pairs(std::move(pairs)), m_aim(std::move(aim)) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;
    /// The goal written beside one pair in the closing summary, in place of the aim.
    void setGoal(const std::string& ours, std::string goal) { m_goals[ours] = std::move(goal); }

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
    std::string m_aim;
    std::map<std::string, double> m_times;
    std::map<std::string, std::string> m_goals;
    std::map<std::string, std::string> m_units;
};

/// Takes the benchmark library's own arguments out of argv; false, having named it, when one is not known.
bool initialise(int* argc, char** argv);
/// Runs the chosen benchmarks through reporter and shuts the library down; what main returns.
int runAll(RatioReporter& reporter);

/// Adds a line to the one table that scripts/bench prints at its end (the file named by
/// TRAPWISE_BENCH_SUMMARY; nothing when it is not set).
void summarise(const std::string& figure, const std::string& ours, const std::string& floor, const std::string& ratio,
               const std::string& goal);

/// The median of values; 0 for none.
double median(std::vector<double> values);

/// One side of a pair: runs once and gives the figure it measured, negative when it failed.
using Side = std::function<double()>;

/// Runs ours and the floor once each per repetition, the floor first on every other one, and
/// reports the medians and the median of the per-repetition ratios (ours / floor), also to the
/// closing summary. unit "saves/s" is a rate (the ratio shown as a share); any other a time in it.
void interleaved(benchmark::State& state, const std::string& figure, const std::string& goal, const char* unit,
                 const Side& ours, const Side& floor);

/// Resident and peak resident memory of this process, in KiB (VmRSS and VmHWM).
long residentKiB();
long peakResidentKiB();

} // namespace bench
