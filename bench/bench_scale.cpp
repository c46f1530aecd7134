// A big register on both engines, each figure beside its floor with the two sides interleaved (one
// of each per repetition, their order alternating) and the median ratio reported: the window opened
// on a server store of 1,065,526 rows beside the same window on a file of the same rows; clients
// saving new handlers at once, through the program's steps, beside bare libpq doing the same
// transaction on a held connection; Enter on a stored and a new project at 10,000 and 100,000
// projects beside the statements the window ran, replayed on bare SQLite, each stepped as far as
// the window stepped it; find NUMBER at 1,065,526 rows beside the same statement bare. The server
// is the throw-away one TRAPWISE_BENCH_SERVER names, or one this program starts and stops itself.
#include "BenchServer.h"
#include "BenchSupport.h"
#include "BenchWindow.h"

#include "builder/ModuleState.h"
#include "core/CustErrRecord.h"
#include "core/Numbering.h"
#include "core/ProjectWrite.h"
#include "platform/Engine.h"
#include "platform/MessageBoxes.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgMaintenance.h"
#include "platform/pg/SqlDialect.h"
#include "register/RegisterRows.h"
#include "store/Schema.h"
#include "ui/AppContext.h"
#include "ui/FrmMain.h"
#include "ui/MainWindowFactory.h"
#include "ui/QtClipboard.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bench::CountingBoxes;
using bench::interleaved;
using bench::median;
using bench::PaintWatch;
using bench::Raw;
using bench::rawConnection;
using bench::rawExec;
using bench::RawResult;
using tw::Variant;
using tw::engine::pg::PgConnection;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---------------------------------------------------------------------------------------------
// The stores: P projects of ten rows each, counting down from 32767, and one wide project that
// holds every other number once, so that each number find looks up is held by one row.

constexpr int kRowsPerProject = 10;
constexpr const char* kWide = "Wide";

QString projectName(int i) {
    return QStringLiteral("Project%1").arg(i, 6, 10, QLatin1Char('0'));
}

const char* const kInsertSql =
    "INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], [CustFunctionName], [CustErrStmt], "
    "[CustErrHandler], [CustErrMB1], [CustErrMB2], [CustErrMB3], [MB21], [MB22], [MB23], [MB24], [CustErrEDS], "
    "[CustErrEF]) VALUES (?1, ?2, ?3, 'On Error GoTo err_1', 'err_1:', 'Refer to Error number ', 16, ?1, 0, 16, "
    "0, 0, 1, 1)";

/// A file store in a folder of its own.
class FileStore {
public:
    explicit FileStore(int projects) {
        const QString path = m_dir.filePath(QStringLiteral("Tallowin.mdb"));
        tw::createStore(path);
        const bench::RawDb db = bench::openRaw(path);
        bench::require(sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr), db.get());
        const bench::RawStatement insert = bench::prepareRaw(db.get(), kInsertSql);
        const auto add = [&](const std::string& project, int number) {
            const std::string procedure = "Procedure" + std::to_string(number);
            sqlite3_bind_text(insert.get(), 1, project.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert.get(), 2, number);
            sqlite3_bind_text(insert.get(), 3, procedure.c_str(), -1, SQLITE_TRANSIENT);
            bench::require(sqlite3_step(insert.get()), db.get());
            sqlite3_reset(insert.get());
        };
        for (int p = 0; p < projects; ++p) {
            const std::string name = projectName(p).toStdString();
            for (int k = 0; k < kRowsPerProject; ++k) {
                add(name, 32767 - k);
            }
        }
        for (int n = 32767 - kRowsPerProject; n >= -32768; --n) {
            add(kWide, n);
        }
        bench::require(sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr), db.get());
    }
    QString folder() const { return m_dir.path(); }
    QString file() const { return m_dir.filePath(QStringLiteral("Tallowin.mdb")); }

private:
    QTemporaryDir m_dir;
};

QString g_server; // the postgres database's address

/// The address of another database on the same server.
QString databaseAddress(const QString& name) {
    QString a = g_server;
    return a.replace(QStringLiteral("/postgres?"), QStringLiteral("/%1?").arg(name));
}

/// A server store in a database of its own, the same rows as the file's, made by the server itself.
class ServerStore {
public:
    ServerStore(const QString& name, int projects) : m_address(databaseAddress(name)) {
        {
            const PgConnection admin = PgConnection::open(g_server);
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
            admin.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
        }
        const PgConnection c = PgConnection::open(m_address);
        tw::engine::pg::createServerStore(c);
        c.exec(tw::engine::pg::serverSql(QStringLiteral(
                   "INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], [CustFunctionName], [CustErrStmt], "
                   "[CustErrHandler], [CustErrMB1], [CustErrMB2], [CustErrMB3], [MB21], [MB22], [MB23], [MB24], "
                   "[CustErrEDS], [CustErrEF]) SELECT p, n, 'Procedure' || n, 'On Error GoTo err_1', 'err_1:', "
                   "'Refer to Error number ', 16, p, 0, 16, 0, 0, 1, 1 FROM (SELECT 'Project' || lpad(s::text, 6, "
                   "'0') AS p, 32767 - k AS n FROM generate_series(0, ?1 - 1) s, generate_series(0, ?2 - 1) k "
                   "UNION ALL SELECT 'Wide', n FROM generate_series(-32768, ?3) n) rows")),
               {Variant(projects), Variant(kRowsPerProject), Variant(32767 - kRowsPerProject)});
        c.exec(QStringLiteral("ANALYZE"));
        // The program's first connection adds what the store still lacks; not part of any figure.
        tw::engine::Database::open(m_address);
    }
    const QString& address() const { return m_address; }

private:
    QString m_address;
};

FileStore& fileStore(int projects) {
    static std::map<int, std::unique_ptr<FileStore>> stores;
    auto& s = stores[projects];
    if (!s) {
        s = std::make_unique<FileStore>(projects);
    }
    return *s;
}

ServerStore& serverStore(int projects) {
    static std::map<int, std::unique_ptr<ServerStore>> stores;
    auto& s = stores[projects];
    if (!s) {
        s = std::make_unique<ServerStore>(QStringLiteral("scale%1").arg(projects), projects);
    }
    return *s;
}

// ---------------------------------------------------------------------------------------------
// The window.

/// Points the window's choice of store at a folder or a server.
void chooseStore(const QString& store) {
    qputenv("TRAPWISE_STORE", store.toUtf8());
}

struct Window {
    explicit Window(const QString& store) {
        chooseStore(store);
        window = tw::createMainWindow(tw::AppContext{state, boxes, clipboard});
        window->show();
        QCoreApplication::processEvents();
        project = window->findChild<QComboBox*>(QStringLiteral("cmbProject"));
        number = window->findChild<QLineEdit*>(QStringLiteral("txtCustErrNum"));
        grid = window->findChild<QTableView*>(QStringLiteral("DBGrid1"));
        // With a procedure named, Enter starts a new handler.
        window->findChild<QLineEdit*>(QStringLiteral("txtCustFunctionName"))->setText(QStringLiteral("Form_Load"));
        watch = std::make_unique<PaintWatch>(grid->viewport());
    }
    ~Window() { delete window; }
    /// Enter in the project box, to the painted list; false unless the number box then shows expected.
    bool enter(const QString& name, const QString& expected) {
        project->lineEdit()->setText(name);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(project->lineEdit(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(project->lineEdit(), &release);
        const bool painted = watch->waitForPaint();
        if (!painted || number->text() != expected || boxes.shown != 0) {
            std::fprintf(stderr, "Enter on %s: painted %d, number box '%s', boxes %d\n", qPrintable(name), painted,
                         qPrintable(number->text()), boxes.shown);
            return false;
        }
        return true;
    }

    tw::ModuleState state;
    CountingBoxes boxes;
    tw::QtClipboard clipboard;
    QPointer<tw::FrmMain> window;
    QComboBox* project = nullptr;
    QLineEdit* number = nullptr;
    QTableView* grid = nullptr;
    std::unique_ptr<PaintWatch> watch;
};

/// Opens a window on the store, to its first paint, in milliseconds; its close is not timed. The
/// add-in's module state is state: a fresh one is a host's first window, one kept is a later one.
double openWindow(const QString& store, tw::ModuleState& state) {
    chooseStore(store);
    CountingBoxes boxes;
    tw::QtClipboard clipboard;
    const auto start = Clock::now();
    QPointer<QWidget> w = tw::createMainWindow(tw::AppContext{state, boxes, clipboard});
    PaintWatch watch(w);
    w->show();
    const bool painted = watch.waitForPaint();
    const double ms = secondsSince(start) * 1000;
    delete w.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return painted && boxes.shown == 0 ? ms : -1;
}

double openFirstWindow(const QString& store) {
    tw::ModuleState fresh;
    return openWindow(store, fresh);
}

/// The first window of a host's session: it connects to the store.
void BM_WindowOpen_Server1M(benchmark::State& state) {
    const QString server = serverStore(100000).address();
    const QString file = fileStore(100000).folder();
    openFirstWindow(server); // once untimed each, as the program has shown windows before
    openFirstWindow(file);
    interleaved(
        state, "window open, first of the host's session, 1,065,526-row server store / the same on a file store",
        "<= 1.3x file + 5 ms", "ms", [&] { return openFirstWindow(server); }, [&] { return openFirstWindow(file); });
}

/// A later window of the same host: the add-in's module state, and the connection it holds, stay.
void BM_WindowOpenAgain_Server1M(benchmark::State& state) {
    const QString server = serverStore(100000).address();
    const QString file = fileStore(100000).folder();
    tw::ModuleState onServer;
    tw::ModuleState onFile;
    openWindow(server, onServer);
    openWindow(file, onFile);
    interleaved(
        state, "window open, a later one of the host's session, 1,065,526-row server store / the same on a file store",
        "<= 1.3x file + 5 ms", "ms", [&] { return openWindow(server, onServer); },
        [&] { return openWindow(file, onFile); });
}

// ---------------------------------------------------------------------------------------------
// Enter, beside the statements the window ran replayed on bare SQLite.

/// One run of a statement by the program: its text with its values in place, the rows it stepped
/// and whether it stepped on to its end.
struct StatementRun {
    std::string sql;
    std::size_t rows = 0;
    bool finished = false;
};

/// What the program's SQLite connections run while recording is on.
struct StatementLog {
    static StatementLog& get() {
        static StatementLog log;
        return log;
    }
    std::mutex mutex;
    std::atomic<bool> recording = false; // read without the lock by every row the program steps
    std::vector<StatementRun> runs;
    std::map<void*, std::size_t> running; // a statement under way, and its run
};

int traceStatement(unsigned event, void*, void* statement, void* detail) {
    StatementLog& log = StatementLog::get();
    if (!log.recording) {
        return 0;
    }
    const std::lock_guard lock(log.mutex);
    auto* s = static_cast<sqlite3_stmt*>(statement);
    const auto run = log.running.find(statement);
    switch (event) {
    case SQLITE_TRACE_STMT:
        // A trigger's own statements are part of the one that fired it, which the replay runs.
        if (std::string_view(static_cast<const char*>(detail)).starts_with("--")) {
            break;
        }
        if (char* sql = sqlite3_expanded_sql(s)) {
            log.running[statement] = log.runs.size();
            log.runs.push_back(StatementRun{sql});
            sqlite3_free(sql);
        }
        break;
    case SQLITE_TRACE_ROW:
        if (run != log.running.end()) {
            ++log.runs[run->second].rows;
        }
        break;
    case SQLITE_TRACE_PROFILE:
        // Reported at the end of a run, or when it is reset or finalised before its end.
        if (run != log.running.end()) {
            log.runs[run->second].finished = sqlite3_stmt_busy(s) == 0;
            log.running.erase(run);
        }
        break;
    default:
        break;
    }
    return 0;
}

int traceEveryConnection(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW | SQLITE_TRACE_PROFILE, traceStatement, nullptr);
    return SQLITE_OK;
}

/// The statements, prepared once on a connection of their own, each stepped as far as the
/// program stepped it: the rows it read, and on to the end only where the program went there.
class Replay {
public:
    Replay(const QString& file, const std::vector<StatementRun>& runs) : m_db(bench::openRaw(file)) {
        for (const StatementRun& run : runs) {
            m_statements.push_back(Step{bench::prepareRaw(m_db.get(), run.sql.c_str(), SQLITE_PREPARE_PERSISTENT),
                                        run.rows, run.finished});
        }
    }
    double run() {
        const auto start = Clock::now();
        for (const Step& s : m_statements) {
            sqlite3_stmt* statement = s.statement.get();
            for (std::size_t row = 0; row < s.rows && sqlite3_step(statement) == SQLITE_ROW; ++row) {
                for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
                }
            }
            if (s.finished) {
                sqlite3_step(statement);
            }
            sqlite3_reset(statement);
        }
        return secondsSince(start) * 1000;
    }
    std::size_t size() const { return m_statements.size(); }
    std::size_t rows() const {
        std::size_t n = 0;
        for (const Step& s : m_statements) {
            n += s.rows;
        }
        return n;
    }

private:
    struct Step {
        bench::RawStatement statement;
        std::size_t rows;
        bool finished;
    };
    bench::RawDb m_db;
    std::vector<Step> m_statements;
};

/// The project a stored Enter goes to in repetition i, spread over the whole list, and its next number.
QString storedProject(int projects, std::size_t i) {
    return projectName(static_cast<int>((i * 7919 + 13) % static_cast<std::size_t>(projects)));
}
const QString kStoredNext = QString::number(32767 - kRowsPerProject);
const QString kNewNext = QStringLiteral("32767");

QString newProject(std::size_t i) {
    return QStringLiteral("NotYetStored%1").arg(i % 97);
}

double timedEnter(Window& w, const QString& name, const QString& expected) {
    const auto start = Clock::now();
    const bool ok = w.enter(name, expected);
    const double ms = secondsSince(start) * 1000;
    return ok ? ms : -1;
}

/// Enter on the file store beside the window's own statements replayed bare.
void enterFile(benchmark::State& state, int projects, bool stored) {
    FileStore& store = fileStore(projects);
    Window w(store.folder());
    const auto nameOf = [&](std::size_t i) { return stored ? storedProject(projects, i) : newProject(i); };
    const QString& expected = stored ? kStoredNext : kNewNext;
    // The first Enter fills what the window keeps for the later ones, which are what is timed: the
    // floor is the work of the second.
    if (!w.enter(nameOf(0), expected)) {
        state.SkipWithError("Enter failed");
        return;
    }
    StatementLog& log = StatementLog::get();
    {
        const std::lock_guard lock(log.mutex);
        log.runs.clear();
        log.running.clear();
        log.recording = true;
    }
    const bool entered = w.enter(nameOf(1), expected);
    {
        const std::lock_guard lock(log.mutex);
        log.recording = false;
    }
    if (!entered) {
        state.SkipWithError("Enter failed");
        return;
    }
    Replay replay(store.file(), log.runs);
    state.counters["statements"] = static_cast<double>(replay.size());
    state.counters["rows"] = static_cast<double>(replay.rows());
    std::size_t i = 2;
    const std::string what = std::string("Enter on a ") + (stored ? "stored" : "not-yet-stored") + " project, " +
                             std::to_string(projects) + " projects, file / its statements bare";
    interleaved(
        state, what, "<= 16 ms, flat in projects", "ms", [&] { return timedEnter(w, nameOf(i++), expected); },
        [&] { return replay.run(); });
}

/// Enter on the server store beside the same Enter on the file store of the same rows.
void enterServer(benchmark::State& state, int projects, bool stored) {
    Window server(serverStore(projects).address());
    Window file(fileStore(projects).folder());
    const auto nameOf = [&](std::size_t i) { return stored ? storedProject(projects, i) : newProject(i); };
    const QString& expected = stored ? kStoredNext : kNewNext;
    if (!server.enter(nameOf(0), expected) || !file.enter(nameOf(0), expected)) {
        state.SkipWithError("Enter failed");
        return;
    }
    std::size_t i = 1;
    std::size_t j = 1;
    const std::string what = std::string("Enter on a ") + (stored ? "stored" : "not-yet-stored") + " project, " +
                             std::to_string(projects) + " projects, server / file";
    interleaved(
        state, what, "<= 16 ms, flat in projects", "ms", [&] { return timedEnter(server, nameOf(i++), expected); },
        [&] { return timedEnter(file, nameOf(j++), expected); });
}

void BM_EnterStored_File10k(benchmark::State& s) {
    enterFile(s, 10000, true);
}
void BM_EnterStored_File100k(benchmark::State& s) {
    enterFile(s, 100000, true);
}
void BM_EnterNew_File10k(benchmark::State& s) {
    enterFile(s, 10000, false);
}
void BM_EnterNew_File100k(benchmark::State& s) {
    enterFile(s, 100000, false);
}
void BM_EnterStored_Server10k(benchmark::State& s) {
    enterServer(s, 10000, true);
}
void BM_EnterStored_Server100k(benchmark::State& s) {
    enterServer(s, 100000, true);
}
void BM_EnterNew_Server10k(benchmark::State& s) {
    enterServer(s, 10000, false);
}
void BM_EnterNew_Server100k(benchmark::State& s) {
    enterServer(s, 100000, false);
}

// ---------------------------------------------------------------------------------------------
// find NUMBER, every project, beside the same statement bare.

tw::engine::Query findQuery(std::int64_t number) {
    return tw::reg::registerRowsWhere(QStringLiteral("WHERE [CustErrNum] = ?1"), {Variant(number)});
}

std::int64_t findNumber(std::size_t i) {
    return -32768 + static_cast<std::int64_t>((i * 7919) % 60000);
}

double findThrough(tw::engine::Database& db, std::size_t i) {
    const auto start = Clock::now();
    tw::engine::Cursor rows = db.openCursor(findQuery(findNumber(i)));
    int n = 0;
    while (rows.next()) {
        for (int c = 0; c < rows.columnCount(); ++c) {
            benchmark::DoNotOptimize(rows.text(c));
        }
        ++n;
    }
    const double ms = secondsSince(start) * 1000;
    return n == 1 ? ms : -1;
}

void BM_FindNumber_File1M(benchmark::State& state) {
    FileStore& store = fileStore(100000);
    tw::engine::Database db = tw::engine::Database::open(store.file());
    const bench::RawDb raw = bench::openRaw(store.file());
    const bench::RawStatement s =
        bench::prepareRaw(raw.get(), findQuery(0).sql.toUtf8().constData(), SQLITE_PREPARE_PERSISTENT);
    std::size_t i = 0;
    std::size_t j = 0;
    interleaved(
        state, "find NUMBER, 1,065,526 rows, file / the statement bare", "flat in rows", "ms",
        [&] { return findThrough(db, i++); },
        [&] {
            const auto start = Clock::now();
            sqlite3_bind_int64(s.get(), 1, findNumber(j++));
            while (sqlite3_step(s.get()) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(s.get()); ++c) {
                    benchmark::DoNotOptimize(sqlite3_column_text(s.get(), c));
                }
            }
            sqlite3_reset(s.get());
            return secondsSince(start) * 1000;
        });
}

void BM_FindNumber_Server1M(benchmark::State& state) {
    const QString address = serverStore(100000).address();
    tw::engine::Database db = tw::engine::Database::open(address);
    const Raw raw = rawConnection(address);
    const std::string sql = tw::engine::pg::serverSql(findQuery(0).sql).toStdString();
    std::size_t i = 0;
    std::size_t j = 0;
    interleaved(
        state, "find NUMBER, 1,065,526 rows, server / the statement bare", "flat in rows", "ms",
        [&] { return findThrough(db, i++); },
        [&] {
            const auto start = Clock::now();
            const std::string n = std::to_string(findNumber(j++));
            const char* values[] = {n.c_str()};
            const RawResult r = rawExec(raw.get(), sql.c_str(), 1, values);
            for (int row = 0; row < PQntuples(r.get()); ++row) {
                for (int c = 0; c < PQnfields(r.get()); ++c) {
                    benchmark::DoNotOptimize(PQgetvalue(r.get(), row, c));
                }
            }
            return secondsSince(start) * 1000;
        });
}

// ---------------------------------------------------------------------------------------------
// Clients saving new handlers at once, for a time, on the server.

constexpr double kRoundSeconds = 0.6;

/// One save as a client reported it.
struct Saved {
    QString project;
    std::int64_t number;
    QString procedure;
};

struct Round {
    std::mutex mutex;
    std::vector<Saved> saved;
    std::atomic<long> asked{0};
};

/// The window's save of a new handler, step for step, through the window's workspace (which holds
/// one connection to the server): Enter's look-up of the next number, then the save: under the project's lock its
/// spelling and the pair's rows, a new row unless another procedure took the number meanwhile, when the question's Yes
/// saves under the number free under the lock.
void programSave(tw::engine::Workspace& window, const QString& address, const QString& project,
                 const QString& procedure, Round& round) {
    std::optional<std::int64_t> number;
    {
        tw::engine::Database db = window.OpenDatabase(address);
        number = tw::nextFreeNumber(db, Variant(project));
    }
    tw::engine::Database db = window.OpenDatabase(address);
    bool clash = false;
    {
        tw::ProjectWrite write(db, Variant(project));
        tw::engine::Recordset rs = write.rowsHolding(*number);
        if (rs.AtBOF()) {
            rs.AddNew();
            write.write(rs, tw::numberedRecord(project, procedure, *number), *number);
            rs.Close();
            write.commit();
        } else {
            clash = true;
        }
    }
    if (clash) {
        ++round.asked;
        tw::ProjectWrite write(db, Variant(project));
        number = write.nextFreeNumber();
        write.add(tw::numberedRecord(project, procedure, *number), *number);
        write.commit();
    }
    const std::lock_guard lock(round.mutex);
    round.saved.push_back({project, *number, procedure});
}

/// The bare transaction on a held connection: lock, look-up, insert, commit.
void bareSave(PGconn* c, const std::string& project, const std::string& procedure, Round& round) {
    const std::string key = QString::fromStdString(project).toLower().toStdString();
    const char* lockValues[] = {"1415008339", key.c_str()};
    const char* projectValues[] = {project.c_str()};
    rawExec(c, "BEGIN");
    rawExec(c,
            "SELECT pg_advisory_xact_lock($1::int4, hashtext($2::text)), set_config('trapwise.project_key', "
            "$2::text, true)",
            2, lockValues);
    const RawResult lowest =
        rawExec(c, "SELECT MIN(\"CustErrNum\") FROM \"Custom Error Numbers\" WHERE \"Project\" = $1", 1, projectValues);
    const std::int64_t number =
        PQgetisnull(lowest.get(), 0, 0) ? 32767 : std::atoll(PQgetvalue(lowest.get(), 0, 0)) - 1;
    const std::string n = std::to_string(number);
    const char* values[] = {project.c_str(), n.c_str(), procedure.c_str()};
    rawExec(c,
            "INSERT INTO \"Custom Error Numbers\" (\"CustFunctionName\", \"CustErrNum\", \"Project\", "
            "\"CustErrStmt\", \"CustErrHandler\", \"CustErrMB1\", \"CustErrMB2\", \"CustErrMB3\", \"MB21\", "
            "\"MB22\", \"MB23\", \"MB24\", \"CustErrEDS\", \"CustErrEF\") VALUES ($3, $2, $1, 'On Error GoTo err_1', "
            "'err_1:', 'Refer to Error number ', 16, $1, 0, 16, 0, 0, 1, 1)",
            3, values);
    rawExec(c, "COMMIT");
    const std::lock_guard lock(round.mutex);
    round.saved.push_back({QString::fromStdString(project), number, QString::fromStdString(procedure)});
}

/// Whether every save a round reported is a row of the store, and no project holds a number twice.
bool nothingLost(const QString& address, const Round& round, const QString& prefix) {
    const Raw c = rawConnection(address);
    const std::string like = prefix.toStdString() + "%";
    const char* values[] = {like.c_str()};
    const RawResult r = rawExec(c.get(),
                                "SELECT \"Project\", \"CustErrNum\", \"CustFunctionName\" FROM \"Custom Error "
                                "Numbers\" WHERE \"Project\" LIKE $1",
                                1, values);
    std::set<std::pair<std::string, std::string>> numbers;
    std::map<std::string, std::string> byProcedure;
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        const std::string project = PQgetvalue(r.get(), row, 0);
        if (!numbers.insert({project, PQgetvalue(r.get(), row, 1)}).second) {
            return false;
        }
        byProcedure[project + "/" + PQgetvalue(r.get(), row, 2)] = PQgetvalue(r.get(), row, 1);
    }
    if (static_cast<std::size_t>(PQntuples(r.get())) != round.saved.size()) {
        return false;
    }
    for (const Saved& s : round.saved) {
        const auto at = byProcedure.find((s.project + QLatin1Char('/') + s.procedure).toStdString());
        if (at == byProcedure.end() || at->second != std::to_string(s.number)) {
            return false;
        }
    }
    return true;
}

/// Runs clients for the round's time; the saves per second, or -1 when one was lost.
double saveRound(int clients, bool oneProject, bool program, long& asked) {
    static int rounds = 0;
    const QString address = serverStore(10000).address();
    const QString prefix =
        QStringLiteral("%1R%2").arg(program ? QStringLiteral("Ours") : QStringLiteral("Bare")).arg(++rounds);
    Round round;
    std::latch ready(clients + 1);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    Clock::time_point start;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&, t] {
            const QString project =
                oneProject ? prefix + QStringLiteral("Team") : prefix + QStringLiteral("C%1").arg(t);
            std::optional<Raw> held;
            tw::engine::DBEngine window;
            if (program) {
                window.Workspaces(0).OpenDatabase(address); // the window has opened by now
            } else {
                held.emplace(rawConnection(address));
            }
            ready.arrive_and_wait();
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (long made = 0; secondsSince(start) < kRoundSeconds; ++made) {
                const QString procedure = QStringLiteral("Client%1Proc%2").arg(t).arg(made);
                if (program) {
                    programSave(window.Workspaces(0), address, project, procedure, round);
                } else {
                    bareSave(held->get(), project.toStdString(), procedure.toStdString(), round);
                }
            }
        });
    }
    ready.arrive_and_wait();
    start = Clock::now();
    go = true;
    for (auto& t : threads) {
        t.join();
    }
    const double seconds = secondsSince(start);
    asked += round.asked.load();
    if (!nothingLost(address, round, prefix)) {
        std::fprintf(stderr, "a save was lost or a number held twice\n");
        return -1;
    }
    return static_cast<double>(round.saved.size()) / seconds;
}

void clients(benchmark::State& state, int n, bool oneProject) {
    serverStore(10000);
    long asked = 0;
    long oursRounds = 0;
    const std::string what = std::to_string(n) + " clients saving new handlers, " +
                             (oneProject ? "one project" : "distinct projects") +
                             " (server) / bare libpq, held connection, same transaction";
    interleaved(
        state, what, oneProject ? ">= 50%" : ">= 70%", "saves/s",
        [&] {
            ++oursRounds;
            return saveRound(n, oneProject, true, asked);
        },
        [&] { return saveRound(n, oneProject, false, asked); });
    state.counters["questions_per_round"] =
        oursRounds ? static_cast<double>(asked) / static_cast<double>(oursRounds) : 0;
}

void BM_Clients16_OneProject(benchmark::State& s) {
    clients(s, 16, true);
}
void BM_Clients16_DistinctProjects(benchmark::State& s) {
    clients(s, 16, false);
}
void BM_Clients64_DistinctProjects(benchmark::State& s) {
    clients(s, 64, false);
}

constexpr int kRepetitions = 7;

BENCHMARK(BM_WindowOpen_Server1M)->Unit(benchmark::kMillisecond)->Iterations(kRepetitions)->UseManualTime();
BENCHMARK(BM_WindowOpenAgain_Server1M)->Unit(benchmark::kMillisecond)->Iterations(kRepetitions)->UseManualTime();
BENCHMARK(BM_EnterStored_File10k)->Unit(benchmark::kMillisecond)->Iterations(21)->UseManualTime();
BENCHMARK(BM_EnterStored_File100k)->Unit(benchmark::kMillisecond)->Iterations(21)->UseManualTime();
BENCHMARK(BM_EnterNew_File10k)->Unit(benchmark::kMillisecond)->Iterations(21)->UseManualTime();
BENCHMARK(BM_EnterNew_File100k)->Unit(benchmark::kMillisecond)->Iterations(21)->UseManualTime();
BENCHMARK(BM_EnterStored_Server10k)->Unit(benchmark::kMillisecond)->Iterations(21)->UseManualTime();
BENCHMARK(BM_EnterStored_Server100k)->Unit(benchmark::kMillisecond)->Iterations(21)->UseManualTime();
BENCHMARK(BM_EnterNew_Server10k)->Unit(benchmark::kMillisecond)->Iterations(21)->UseManualTime();
BENCHMARK(BM_EnterNew_Server100k)->Unit(benchmark::kMillisecond)->Iterations(21)->UseManualTime();
BENCHMARK(BM_FindNumber_File1M)->Unit(benchmark::kMillisecond)->Iterations(101)->UseManualTime();
BENCHMARK(BM_FindNumber_Server1M)->Unit(benchmark::kMillisecond)->Iterations(101)->UseManualTime();
BENCHMARK(BM_Clients16_OneProject)->Unit(benchmark::kMillisecond)->Iterations(kRepetitions)->UseManualTime();
BENCHMARK(BM_Clients16_DistinctProjects)->Unit(benchmark::kMillisecond)->Iterations(kRepetitions)->UseManualTime();
BENCHMARK(BM_Clients64_DistinctProjects)->Unit(benchmark::kMillisecond)->Iterations(kRepetitions)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceEveryConnection));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!bench::initialise(&argc, argv)) {
        return 1;
    }
    const QTemporaryDir windows; // the Windows directory the windows read their settings from
    qputenv("WINDIR", windows.path().toUtf8());
    QDir::setCurrent(windows.path());
    const bench::OwnServer server("trapwise-bench-scale");
    g_server = server.address();
    if (g_server.isEmpty()) {
        std::fprintf(stderr, "bench_scale: no throw-away server could be started\n");
        return 2;
    }
    bench::RatioReporter reporter({}, "see each goal");
    return bench::runAll(reporter);
}
