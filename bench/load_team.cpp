// A team at work on one server store: N developers, each a thread that thinks for a while and then
// opens the window, enters a project, saves a new handler, checks a module or finds a number, each
// through the program's own store steps, its databases opened by an engine of its own as a window's
// are. Bounded in time; sends only to the throw-away server TRAPWISE_BENCH_SERVER names (and its
// pooler, TRAPWISE_BENCH_POOLER), or to one it starts and stops itself. Prints saves per second,
// p50 and p99 of each action, the server's connections (most at once, and opened), and whether
// every reported save is a row and every number held once.
//
//     load_team [--pooler] [DEVELOPERS [SECONDS [THINK_MS]]]        (10, 10 and 200 by default)
//
// With --pooler the developers reach the server through its pooler in transaction mode.
#include "BenchServer.h"
#include "core/Numbering.h"
#include "core/ProjectWrite.h"
#include "platform/Engine.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgMaintenance.h"
#include "register/RegisterRows.h"
#include "store/ProjectList.h"
#include "store/ProjectSpelling.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tw::Variant;
using tw::engine::Database;
using tw::engine::pg::PgConnection;

enum class Action { Open, Enter, Save, Check, Find, Count };
constexpr const char* kActionNames[] = {"window open", "Enter", "save", "check of a module", "find NUMBER"};
// How often each comes up in a developer's day, out of 20: mostly Enter and save.
constexpr int kWeights[] = {2, 6, 6, 3, 3};
constexpr int kProjects = 200;

struct Saved {
    std::string project;
    std::int64_t number;
    std::string procedure;
};

/// What every developer reports, under one lock.
struct Tally {
    std::mutex mutex;
    std::vector<double> ms[static_cast<int>(Action::Count)];
    long failed[static_cast<int>(Action::Count)] = {};
    std::vector<Saved> saved;
    long questions = 0;
    long failures = 0;
    long connections = 0;
};

QString projectOf(std::mt19937& random) {
    return QStringLiteral("Team%1").arg(std::uniform_int_distribution<int>(0, kProjects - 1)(random));
}

class Developer {
public:
    Developer(int id, QString address, Tally& tally)
        : m_id(id), m_address(std::move(address)), m_tally(tally), m_random(static_cast<unsigned>(id) * 7919U + 1U) {}

    void act(Action a) {
        const QString project = projectOf(m_random);
        switch (a) {
        case Action::Open: {
            // The project list's first page, as the window's project box reads it.
            Database db = open();
            tw::engine::Recordset rs = db.OpenRecordset(tw::projectlist::ensuredListQuery(db));
            for (int i = 0; i < 16 && !rs.AtEOF(); ++i) {
                rs.MoveNext();
            }
            break;
        }
        case Action::Enter: {
            Database db = open();
            m_number = tw::nextFreeNumber(db, tw::storedProjectSpelling(db, Variant(project)));
            m_project = project;
            break;
        }
        case Action::Save:
            if (!m_project) {
                act(Action::Enter);
            }
            save(*m_project, *m_number);
            m_project.reset();
            break;
        case Action::Check: {
            Database db = open();
            tw::engine::Cursor rows =
                db.openCursor(tw::reg::registerRows(tw::storedProjectSpelling(db, Variant(project))));
            while (rows.next()) {
            }
            break;
        }
        case Action::Find: {
            Database db = open();
            const std::int64_t number = 32767 - std::uniform_int_distribution<int>(0, 40)(m_random);
            tw::engine::Cursor rows =
                db.openCursor(tw::reg::registerRowsWhere(QStringLiteral("WHERE [CustErrNum] = ?1"), {Variant(number)}));
            while (rows.next()) {
            }
            break;
        }
        case Action::Count:
            break;
        }
    }

    void run(Clock::time_point until, int thinkMs) {
        std::uniform_int_distribution<int> think(0, 2 * thinkMs);
        std::discrete_distribution<int> choose(std::begin(kWeights), std::end(kWeights));
        while (Clock::now() < until) {
            // No thinking past the end: the run's rates count its whole time.
            std::this_thread::sleep_until(std::min(until, Clock::now() + std::chrono::milliseconds(think(m_random))));
            if (Clock::now() >= until) {
                break;
            }
            const auto a = static_cast<Action>(choose(m_random));
            const auto start = Clock::now();
            try {
                act(a);
            } catch (const std::exception& e) {
                const std::lock_guard lock(m_tally.mutex);
                ++m_tally.failures;
                // The first few say why; the count says how often.
                if (m_tally.failed[static_cast<int>(a)]++ < 3) {
                    std::fprintf(stderr, "developer %d, %s: %s\n", m_id, kActionNames[static_cast<int>(a)], e.what());
                }
                m_project.reset();
                continue;
            }
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            const std::lock_guard lock(m_tally.mutex);
            m_tally.ms[static_cast<int>(a)].push_back(ms);
            m_tally.connections += m_opened;
            m_opened = 0;
        }
    }

private:
    Database open() {
        ++m_opened;
        return m_engine.Workspaces(0).OpenDatabase(m_address);
    }

    /// The window's save: under the project's lock its rows of the number; Yes to the question
    /// when another procedure took it meanwhile.
    void save(const QString& project, std::int64_t number) {
        const QString procedure = QStringLiteral("Dev%1Proc%2").arg(m_id).arg(m_made++);
        Database db = open();
        bool clash = false;
        {
            tw::ProjectWrite write(db, Variant(project));
            tw::engine::Recordset rs = write.rowsHolding(number);
            if (rs.AtBOF()) {
                rs.AddNew();
                write.write(rs, tw::numberedRecord(project, procedure, number), number);
                rs.Close();
                write.commit();
            } else {
                clash = true;
            }
        }
        if (clash) {
            tw::ProjectWrite write(db, Variant(project));
            number = *write.nextFreeNumber();
            write.add(tw::numberedRecord(project, procedure, number), number);
            write.commit();
        }
        const std::lock_guard lock(m_tally.mutex);
        m_tally.questions += clash ? 1 : 0;
        m_tally.saved.push_back({project.toStdString(), number, procedure.toStdString()});
    }

    int m_id;
    QString m_address;
    Tally& m_tally;
    // The window's own engine, through which its commands open the store.
    tw::engine::DBEngine m_engine;
    std::mt19937 m_random;
    std::optional<QString> m_project;
    std::optional<std::int64_t> m_number;
    long m_made = 0;
    long m_opened = 0;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

/// The server's own count of this database's client connections: those open now, and those opened
/// since it began.
struct ServerConnections {
    int open = 0;
    long opened = 0;
};

ServerConnections serverConnections(const PgConnection& c) {
    const auto r = c.exec(QStringLiteral("SELECT (SELECT count(*) FROM pg_stat_activity WHERE datname = $1 AND "
                                         "backend_type = 'client backend'), "
                                         "(SELECT sessions FROM pg_stat_database WHERE datname = $1)"),
                          {Variant(QStringLiteral("teamload"))});
    return {static_cast<int>(r.value(0, 0).toInteger()), static_cast<long>(r.value(0, 1).toInteger())};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const bool pooled = args.removeAll(QStringLiteral("--pooler")) > 0;
    const int developers = args.size() > 1 ? args[1].toInt() : 10;
    const int seconds = args.size() > 2 ? args[2].toInt() : 10;
    const int thinkMs = args.size() > 3 ? args[3].toInt() : 200;
    // Straight to the server each developer takes connections of the server's own; through the
    // pooler, a few of its.
    const int mostDevelopers = pooled ? 2000 : 150;
    if (developers < 1 || developers > mostDevelopers || seconds < 1 || seconds > 120 || thinkMs < 0) {
        std::fprintf(stderr, "usage: load_team [--pooler] [DEVELOPERS (1-150, with --pooler 1-2000) [SECONDS (1-120) "
                             "[THINK_MS]]]\n");
        return 2;
    }
    const bench::OwnServer server("trapwise-load", pooled);
    if (server.address().isEmpty() || (pooled && server.poolerAddress().isEmpty())) {
        std::fprintf(stderr, "load_team: no throw-away server%s could be started\n", pooled ? " with a pooler" : "");
        return 2;
    }
    const auto ofTeamload = [](QString address) {
        return address.replace(QStringLiteral("/postgres?"), QStringLiteral("/teamload?"));
    };
    const QString direct = ofTeamload(server.address());
    const QString address = pooled ? ofTeamload(server.poolerAddress()) : direct;
    const PgConnection admin = PgConnection::open(server.address());
    {
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS teamload WITH (FORCE)"));
        admin.exec(QStringLiteral("CREATE DATABASE teamload"));
        const PgConnection c = PgConnection::open(direct);
        tw::engine::pg::createServerStore(c);
        Database::open(direct); // what the program adds on its first connection
    }
    // The pooler keeps its server connections from one run to the next: only this run's count.
    const ServerConnections before = serverConnections(admin);

    Tally tally;
    std::atomic<int> peak{0};
    std::atomic<bool> done{false};
    std::thread watch([&] {
        // The server's own count of its client connections, sampled.
        const PgConnection c = PgConnection::open(server.address());
        while (!done.load()) {
            peak = std::max(peak.load(), serverConnections(c).open);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto start = Clock::now();
    const auto until = start + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(developers));
    for (int d = 0; d < developers; ++d) {
        threads.emplace_back([&, d] { Developer(d, address, tally).run(until, thinkMs); });
    }
    for (auto& t : threads) {
        t.join();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    done = true;
    watch.join();
    const ServerConnections after = serverConnections(admin);

    // Nothing lost: every reported save is a row of its procedure under its number, and no project
    // holds a number twice.
    const PgConnection c = PgConnection::open(direct);
    const auto rows = c.exec(QStringLiteral("SELECT \"Project\", \"CustErrNum\", \"CustFunctionName\" FROM \"Custom "
                                            "Error Numbers\""));
    std::set<std::pair<std::string, std::int64_t>> held;
    std::map<std::string, std::int64_t> byProcedure;
    long twice = 0;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const std::string project = rows.value(r, 0).toText().toStdString();
        const std::int64_t number = rows.value(r, 1).toInteger();
        twice += held.insert({project, number}).second ? 0 : 1;
        byProcedure[project + "/" + rows.value(r, 2).toText().toStdString()] = number;
    }
    long lost = 0;
    for (const Saved& s : tally.saved) {
        const auto at = byProcedure.find(s.project + "/" + s.procedure);
        lost += at == byProcedure.end() || at->second != s.number ? 1 : 0;
    }

    std::printf("%d developers %s, %.1f s, think time 0-%d ms\n", developers,
                pooled ? "through the pooler" : "straight to the server", elapsed, 2 * thinkMs);
    std::printf("%-20s %8s %8s %10s %10s\n", "action", "count", "failed", "p50 ms", "p99 ms");
    for (int a = 0; a < static_cast<int>(Action::Count); ++a) {
        std::printf("%-20s %8zu %8ld %10.2f %10.2f\n", kActionNames[a], tally.ms[a].size(), tally.failed[a],
                    percentile(tally.ms[a], 0.5), percentile(tally.ms[a], 0.99));
    }
    std::printf("saves/s %.1f; questions %ld; failures %ld\n", static_cast<double>(tally.saved.size()) / elapsed,
                tally.questions, tally.failures);
    std::printf("server connections: at most %d at once, %ld opened; the developers opened %ld\n", peak.load(),
                after.opened - before.opened, tally.connections);
    std::printf("rows %d, saves reported %zu, lost %ld, numbers held twice %ld\n", rows.rowCount(), tally.saved.size(),
                lost, twice);
    std::fflush(stdout);
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS teamload WITH (FORCE)"));
    return lost == 0 && twice == 0 && tally.failures == 0 ? 0 : 1;
}
