// The keystroke commands against a server store over its Unix socket, through the program's own
// engine, each beside the bare libpq statements doing the same work; and sixteen clients saving new
// handlers for one project at once through the same save. The server's address comes from
// TRAPWISE_BENCH_SERVER (scripts/bench starts a throw-away one).
#include "BenchServer.h"
#include "BenchSupport.h"

#include "builder/NumberBoxes.h"
#include "core/CustErrRecord.h"
#include "platform/Engine.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgMaintenance.h"
#include "store/CustomErrorQueries.h"
#include "store/ProjectSpelling.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using bench::Raw;
using bench::rawConnection;
using bench::rawExec;
using tw::Variant;
using tw::engine::Database;
using tw::engine::pg::PgConnection;

QString address() {
    return qEnvironmentVariable("TRAPWISE_BENCH_SERVER");
}

/// A fresh store in the server's database, made once per run: 100 projects of 100 numbers each for
/// the look-ups.
const PgConnection& store() {
    static const PgConnection conn = [] {
        PgConnection c = PgConnection::open(address());
        c.exec(QStringLiteral("DROP TABLE IF EXISTS \"Custom Error Numbers\", \"VB Error Codes\""));
        tw::engine::pg::createServerStore(c);
        c.exec(QStringLiteral("INSERT INTO \"Custom Error Numbers\" (\"Project\", \"CustErrNum\") "
                              "SELECT 'Look' || (n % 100), 32767 - n / 100 FROM generate_series(0, 9999) n"));
        c.exec(QStringLiteral("ANALYZE \"Custom Error Numbers\""));
        return c;
    }();
    return conn;
}

tw::CustErrRecord handlerOf(const QString& project, std::int64_t number, const QString& procedure) {
    return tw::numberedRecord(project, procedure, number);
}

/// Whether a new handler was stored, or the next free number when another procedure holds its pair.
struct SaveResult {
    bool saved = false;
    std::optional<std::int64_t> next;
};

/// The store's part of the window's save of a new handler, step for step as SaveCopyHandler takes
/// it: in one write transaction the project's stored spelling, the project's lock, the pair's rows,
/// and a new row unless another procedure's row holds the pair.
SaveResult saveNewHandler(Database& db, const tw::CustErrRecord& r) {
    const std::int64_t number = r.CustErrNum.toInteger();
    tw::engine::Transaction transaction(db);
    const Variant project = tw::storedProjectSpelling(db, r.Project);
    db.lockName(project.toText());
    tw::engine::Recordset rs = db.OpenRecordset(tw::queries::pairRows(project, number));
    if (!rs.AtBOF()) {
        const Variant holder = rs.Field(QStringLiteral("CustFunctionName"));
        if (holder.isNull() || holder.toText().compare(r.CustFunctionName, Qt::CaseInsensitive) != 0) {
            return {false, tw::nextFreeNumber(db, project)};
        }
        rs.Edit();
    } else {
        rs.AddNew();
    }
    for (const auto& [field, value] : tw::storedFields(r, project, Variant(number))) {
        rs.SetField(field, value);
    }
    rs.Update();
    rs.Close();
    transaction.commit();
    return {true, std::nullopt};
}

constexpr const char* kBareLowest =
    "SELECT MIN(\"CustErrNum\") AS \"MinofCustErrNum\" FROM \"Custom Error Numbers\" WHERE \"Project\" = $1";

/// The same save in bare statements: spelling, lock, pair, insert, in one transaction.
void rawSave(PGconn* c, const std::string& project, const std::string& number) {
    const char* values[] = {project.c_str(), number.c_str()};
    rawExec(c, "BEGIN");
    rawExec(c,
            "SELECT \"Project\" FROM \"Custom Error Numbers\" WHERE \"Project\" = $1 ORDER BY \"CustErrNum\", rowid "
            "LIMIT 1",
            1, values);
    rawExec(c, "SELECT pg_advisory_xact_lock(1415008339, hashtext(lower($1::text)))", 1, values);
    rawExec(c, "SELECT rowid, * FROM \"Custom Error Numbers\" WHERE \"Project\" = $1 AND \"CustErrNum\" = $2", 2,
            values);
    rawExec(c,
            "INSERT INTO \"Custom Error Numbers\" (\"CustFunctionName\", \"CustErrNum\", \"Project\", "
            "\"CustErrStmt\", \"CustErrHandler\", \"CustErrMB1\", \"CustErrMB2\", \"CustErrMB3\", \"MB21\", "
            "\"MB22\", \"MB23\", \"MB24\", \"CustErrEDS\", \"CustErrEF\") VALUES ('Proc', $2, $1, 's', "
            "'h', 'm', 0, $1, 0, 0, 0, 0, 1, 1) RETURNING rowid",
            2, values);
    rawExec(c, "COMMIT");
}

// A new handler: the project's lowest number, on a connection already open.
void BM_ServerNewHandler_Layer(benchmark::State& state) {
    store();
    Database db = Database::open(address());
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tw::nextFreeNumber(db, Variant(QStringLiteral("look%1").arg(i++ % 100))));
    }
}

void BM_ServerNewHandler_Bare(benchmark::State& state) {
    store();
    const Raw c = rawConnection(address());
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string project = "look" + std::to_string(i++ % 100);
        const char* values[] = {project.c_str()};
        benchmark::DoNotOptimize(rawExec(c.get(), kBareLowest, 1, values));
    }
}

// The command as a keystroke runs it: its own connection for the look-up.
void BM_ServerNewHandlerCommand_Layer(benchmark::State& state) {
    store();
    std::size_t i = 0;
    for (auto _ : state) {
        Database db = Database::open(address());
        benchmark::DoNotOptimize(tw::nextFreeNumber(db, Variant(QStringLiteral("look%1").arg(i++ % 100))));
    }
}

void BM_ServerNewHandlerCommand_Bare(benchmark::State& state) {
    store();
    std::size_t i = 0;
    for (auto _ : state) {
        const Raw c = rawConnection(address());
        const std::string project = "look" + std::to_string(i++ % 100);
        const char* values[] = {project.c_str()};
        benchmark::DoNotOptimize(rawExec(c.get(), kBareLowest, 1, values));
    }
}

// A save of a new handler, each on a pair of its own. The counts last across the benchmark's
// repeated runs, so that no save meets a pair a row holds.
std::int64_t g_layerSaves = 0;
std::int64_t g_bareSaves = 0;

QString saveProject(const char* kind, std::int64_t n) {
    return QStringLiteral("Save%1%2").arg(QLatin1String(kind)).arg(n / 65536);
}

void BM_ServerSave_Layer(benchmark::State& state) {
    store();
    Database db = Database::open(address());
    for (auto _ : state) {
        const std::int64_t n = g_layerSaves++;
        saveNewHandler(db, handlerOf(saveProject("Layer", n), 32767 - n % 65536, QStringLiteral("Proc")));
    }
}

void BM_ServerSave_Bare(benchmark::State& state) {
    store();
    const Raw c = rawConnection(address());
    for (auto _ : state) {
        const std::int64_t n = g_bareSaves++;
        rawSave(c.get(), saveProject("Bare", n).toStdString(), std::to_string(32767 - n % 65536));
    }
}

void BM_ServerSaveCommand_Layer(benchmark::State& state) {
    store();
    for (auto _ : state) {
        Database db = Database::open(address());
        const std::int64_t n = g_layerSaves++;
        saveNewHandler(db, handlerOf(saveProject("Layer", n), 32767 - n % 65536, QStringLiteral("Proc")));
    }
}

void BM_ServerSaveCommand_Bare(benchmark::State& state) {
    store();
    for (auto _ : state) {
        const Raw c = rawConnection(address());
        const std::int64_t n = g_bareSaves++;
        rawSave(c.get(), saveProject("Bare", n).toStdString(), std::to_string(32767 - n % 65536));
    }
}

std::atomic<long> g_asked{0};
std::atomic<long> g_saved{0};

// Sixteen clients take and save new handlers for one project as fast as they can, each command on
// its own connection as the window's are. A number another client saved first is a clash: the
// client takes the next free number it is offered and saves again.
void BM_ServerSixteenClients(benchmark::State& state) {
    if (state.thread_index() == 0) {
        store().exec(QStringLiteral("DELETE FROM \"Custom Error Numbers\" WHERE \"Project\" = 'Team'"));
        g_asked = 0;
        g_saved = 0;
    }
    const QString project = QStringLiteral("Team");
    long made = 0;
    for (auto _ : state) {
        // Each handler belongs to a procedure of its own: a number another took is then a clash.
        const QString procedure = QStringLiteral("Client%1Proc%2").arg(state.thread_index()).arg(made++);
        std::optional<std::int64_t> number;
        {
            Database db = Database::open(address());
            number = tw::nextFreeNumber(db, Variant(project));
        }
        while (number) {
            Database db = Database::open(address());
            const SaveResult result = saveNewHandler(db, handlerOf(project, *number, procedure));
            if (result.saved) {
                ++g_saved;
                break;
            }
            ++g_asked;
            number = result.next;
        }
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        // The loop ends for every client at once, so each save has been made by now.
        const tw::engine::pg::PgResult r = store().exec(
            QStringLiteral("SELECT count(*), count(*) - count(DISTINCT \"CustErrNum\"), count(DISTINCT "
                           "\"CustFunctionName\") FROM \"Custom Error Numbers\" WHERE \"Project\" = 'Team'"));
        const long rows = static_cast<long>(r.value(0, 0).toInteger());
        const long twice = static_cast<long>(r.value(0, 1).toInteger());
        const long procedures = static_cast<long>(r.value(0, 2).toInteger());
        state.counters["saved"] = static_cast<double>(g_saved.load());
        state.counters["rows"] = static_cast<double>(rows);
        state.counters["numbers_held_twice"] = static_cast<double>(twice);
        // Times a client found its number saved by another first and was offered the next: the
        // question, not a clash in the store.
        state.counters["taken_meanwhile"] = static_cast<double>(g_asked.load());
        // Every save reported is a row of its own procedure: none overwrote another.
        const long lost = g_saved.load() - procedures;
        bench::summarise("16 clients saving for one project", std::to_string(rows) + " rows",
                         std::to_string(g_saved.load()) + " saves",
                         std::to_string(twice) + " held twice, " + std::to_string(lost) + " lost",
                         "every row, none held twice");
    }
}

BENCHMARK(BM_ServerNewHandler_Layer);
BENCHMARK(BM_ServerNewHandler_Bare);
BENCHMARK(BM_ServerNewHandlerCommand_Layer);
BENCHMARK(BM_ServerNewHandlerCommand_Bare);
BENCHMARK(BM_ServerSave_Layer);
BENCHMARK(BM_ServerSave_Bare);
BENCHMARK(BM_ServerSaveCommand_Layer);
BENCHMARK(BM_ServerSaveCommand_Bare);
BENCHMARK(BM_ServerSixteenClients)->Threads(16)->UseRealTime()->Iterations(100);

} // namespace

int main(int argc, char** argv) {
    if (address().isEmpty()) {
        std::fprintf(stderr, "bench_server: set TRAPWISE_BENCH_SERVER to a server's address (scripts/bench does)\n");
        return 2;
    }
    if (!bench::initialise(&argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter({{"BM_ServerNewHandler_Layer", "BM_ServerNewHandler_Bare"},
                                   {"BM_ServerNewHandlerCommand_Layer", "BM_ServerNewHandlerCommand_Bare"},
                                   {"BM_ServerSave_Layer", "BM_ServerSave_Bare"},
                                   {"BM_ServerSaveCommand_Layer", "BM_ServerSaveCommand_Bare"}},
                                  "aim: at most 1.5");
    return bench::runAll(reporter);
}
