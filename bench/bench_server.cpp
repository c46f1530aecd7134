// The keystroke commands against a server store over its Unix socket, each beside the bare libpq
// statements doing the same work, and sixteen clients saving new handlers for one project at once.
// The server's address comes from TRAPWISE_BENCH_SERVER (scripts/bench starts a throw-away one).
#include "BenchSupport.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgHandles.h"
#include "store/ServerRows.h"
#include "store/ServerSchema.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using tw::engine::pg::PgConnection;

QString address() {
    return qEnvironmentVariable("TRAPWISE_BENCH_SERVER");
}

/// A fresh store in the server's database, made once per run.
const PgConnection& store() {
    static const PgConnection conn = [] {
        PgConnection c = PgConnection::open(address());
        c.exec(QStringLiteral("DROP TABLE IF EXISTS \"Custom Error Numbers\", \"VB Error Codes\""));
        tw::createServerStore(c);
        return c;
    }();
    return conn;
}

tw::serverrows::RowValues rowOf(const QString& project, std::int64_t number,
                                const QString& procedure = QStringLiteral("Proc")) {
    using tw::Variant;
    return {{QStringLiteral("CustFunctionName"), Variant(procedure)},
            {QStringLiteral("CustErrNum"), Variant(number)},
            {QStringLiteral("Project"), Variant(project)},
            {QStringLiteral("CustErrStmt"), Variant("s")},
            {QStringLiteral("CustErrHandler"), Variant("h")},
            {QStringLiteral("CustErrMB1"), Variant("m")},
            {QStringLiteral("CustErrMB2"), Variant(0)},
            {QStringLiteral("CustErrMB3"), Variant(project)},
            {QStringLiteral("MB21"), Variant(0)},
            {QStringLiteral("MB22"), Variant(0)},
            {QStringLiteral("MB23"), Variant(0)},
            {QStringLiteral("MB24"), Variant(0)},
            {QStringLiteral("CustErrEDS"), Variant(1)},
            {QStringLiteral("CustErrEF"), Variant(1)}};
}

using Raw = tw::engine::pg::detail::ConnHandle;
using RawResult = tw::engine::pg::detail::ResultHandle;

Raw rawConnection() {
    const std::string a = address().toStdString();
    return Raw(PQconnectdb(a.c_str()));
}

RawResult rawExec(PGconn* c, const char* sql, int n = 0, const char* const* values = nullptr) {
    RawResult r(PQexecParams(c, sql, n, nullptr, values, nullptr, nullptr, 0));
    const ExecStatusType s = PQresultStatus(r.get());
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s", PQerrorMessage(c));
        std::abort();
    }
    return r;
}

// A new handler: the project's lowest number.
void BM_ServerNewHandler_Layer(benchmark::State& state) {
    const PgConnection& conn = store();
    conn.exec(QStringLiteral("INSERT INTO \"Custom Error Numbers\" (\"Project\", \"CustErrNum\") "
                             "SELECT 'Look' || (n % 100), 32767 - n / 100 FROM generate_series(0, 9999) n "
                             "ON CONFLICT DO NOTHING"));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tw::serverrows::lowestNumber(conn, tw::Variant(QStringLiteral("look%1").arg(i++ % 100))));
    }
}

void BM_ServerNewHandler_Bare(benchmark::State& state) {
    store();
    const Raw c = rawConnection();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string project = "look" + std::to_string(i++ % 100);
        const char* values[] = {project.c_str()};
        benchmark::DoNotOptimize(rawExec(c.get(),
                                         "SELECT MIN(\"CustErrNum\") FROM \"Custom Error Numbers\" WHERE "
                                         "lower(\"Project\" COLLATE \"C\") = lower($1::text COLLATE \"C\")",
                                         1, values));
    }
}

// A save of a new handler, each on a number of its own.
// Kept across the benchmark's repeated runs, so that every save takes a pair no row holds.
std::int64_t g_layerSaves = 0;
std::int64_t g_bareSaves = 0;

void BM_ServerSave_Layer(benchmark::State& state) {
    const PgConnection& conn = store();
    std::int64_t& n = g_layerSaves;
    for (auto _ : state) {
        const QString project = QStringLiteral("SaveLayer%1").arg(n / 65536);
        tw::serverrows::saveRow(conn, rowOf(project, 32767 - n % 65536), true);
        ++n;
    }
}

void BM_ServerSave_Bare(benchmark::State& state) {
    store();
    const Raw c = rawConnection();
    std::int64_t& n = g_bareSaves;
    for (auto _ : state) {
        const std::string project = "SaveBare" + std::to_string(n / 65536);
        const std::string number = std::to_string(32767 - n % 65536);
        const char* values[] = {project.c_str(), number.c_str()};
        rawExec(c.get(), "BEGIN");
        rawExec(c.get(), "SELECT pg_advisory_xact_lock(1415008339, hashtext(lower($1::text)))", 1, values);
        rawExec(c.get(),
                "SELECT ctid FROM \"Custom Error Numbers\" WHERE lower(\"Project\" COLLATE \"C\") = "
                "lower($1::text COLLATE \"C\") AND \"CustErrNum\" = $2::bigint LIMIT 1",
                2, values);
        rawExec(c.get(),
                "INSERT INTO \"Custom Error Numbers\" (\"CustFunctionName\", \"CustErrNum\", \"Project\", "
                "\"CustErrStmt\", \"CustErrHandler\", \"CustErrMB1\", \"CustErrMB2\", \"CustErrMB3\", \"MB21\", "
                "\"MB22\", \"MB23\", \"MB24\", \"CustErrEDS\", \"CustErrEF\") VALUES ('Proc', $2::bigint, $1, 's', "
                "'h', 'm', 0, $1, 0, 0, 0, 0, 1, 1)",
                2, values);
        rawExec(c.get(), "COMMIT");
        ++n;
    }
}

std::atomic<long> g_asked{0};

// Sixteen clients, each on its own connection, take and save new handlers for one project.
void BM_ServerSixteenClients(benchmark::State& state) {
    if (state.thread_index() == 0) {
        store().exec(QStringLiteral("DELETE FROM \"Custom Error Numbers\" WHERE \"Project\" = 'Team'"));
        g_asked = 0;
    }
    const PgConnection conn = PgConnection::open(address());
    const QString project = QStringLiteral("Team");
    long saved = 0;
    for (auto _ : state) {
        // Each handler belongs to a procedure of its own: a number another took is then a clash.
        const QString procedure = QStringLiteral("Client%1Proc%2").arg(state.thread_index()).arg(saved++);
        const tw::Variant lowest = tw::serverrows::lowestNumber(conn, tw::Variant(project));
        std::int64_t number = lowest.isNull() ? 32767 : lowest.toInteger() - 1;
        for (;;) {
            const auto result = tw::serverrows::saveRow(conn, rowOf(project, number, procedure), true);
            if (result.outcome == tw::serverrows::SaveResult::Outcome::Saved || !result.next) {
                break;
            }
            ++g_asked;
            number = *result.next;
        }
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        state.counters["asked"] = static_cast<double>(g_asked.load());
        const tw::engine::pg::PgResult r =
            conn.exec(QStringLiteral("SELECT count(*) - count(DISTINCT \"CustErrNum\"), count(*) FROM "
                                     "\"Custom Error Numbers\" WHERE \"Project\" = 'Team'"));
        state.counters["numbers_held_twice"] = static_cast<double>(r.value(0, 0).toInteger());
        // One row for every save reported: none overwrote another.
        const long rows = static_cast<long>(r.value(0, 1).toInteger());
        const long twice = static_cast<long>(r.value(0, 0).toInteger());
        state.counters["rows"] = static_cast<double>(rows);
        // One line of the run's summary: every saved row there, no number held twice.
        bench::summarise("16 clients saving for one project", std::to_string(rows) + " rows",
                         std::to_string(state.iterations() * state.threads()) + " saves",
                         std::to_string(twice) + " held twice", "every row, none held twice");
    }
}

BENCHMARK(BM_ServerNewHandler_Layer);
BENCHMARK(BM_ServerNewHandler_Bare);
BENCHMARK(BM_ServerSave_Layer);
BENCHMARK(BM_ServerSave_Bare);
BENCHMARK(BM_ServerSixteenClients)->Threads(16)->UseRealTime()->Iterations(200);

} // namespace

int main(int argc, char** argv) {
    if (address().isEmpty()) {
        std::fprintf(stderr, "bench_server: set TRAPWISE_BENCH_SERVER to a server's address (scripts/bench does)\n");
        return 2;
    }
    if (!bench::initialise(&argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter(
        {{"BM_ServerNewHandler_Layer", "BM_ServerNewHandler_Bare"}, {"BM_ServerSave_Layer", "BM_ServerSave_Bare"}},
        "aim: at most 1.5");
    return bench::runAll(reporter);
}
