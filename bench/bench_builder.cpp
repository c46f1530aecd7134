// The two commands of the builder as the window runs them, offscreen with the real clipboard, on
// the 1,000,000-row store, each beside bare SQLite doing the same store work.
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "builder/NewHandler.h"
#include "builder/SaveHandler.h"
#include "platform/MessageBoxes.h"
#include "store/CustomErrorQueries.h"
#include "ui/FrmMain.h"
#include "ui/FrmMainBehaviour.h"

#include <QApplication>
#include <QFile>

#include <string>

namespace {

using bench::CountingBoxes;
using bench::Fixture;
using bench::openRaw;
using bench::prepareRaw;
using bench::RawDb;
using bench::RawStatement;
using bench::require;

/// The main window over the benchmark store, loaded once.
struct Window : bench::MainWindow<CountingBoxes> {
    // Built on the first call, which also fills the fixture's store, so the benchmarks call this
    // before their timed loop and main creates the QApplication before any of them runs.
    static Window& get() {
        static Window w;
        return w;
    }
};

void BM_StartNewHandler_Window(benchmark::State& state) {
    Window& w = Window::get();
    w.ctx().view.setText(tw::Box::txtCustFunctionName, QStringLiteral("CalcTotal"));
    std::size_t i = 0;
    for (auto _ : state) {
        // A different project on each pass keeps the figure from being that of one project's
        // cached rows.
        w.ctx().view.setProjectText(Fixture::get().project(i++));
        tw::StartNewHandler(w.ctx());
    }
    // The count belongs to the shared window and is never reset, so a box from any earlier
    // benchmark fails this one too.
    if (w.boxes.shown != 0) {
        state.SkipWithError("a failure was reported");
    }
}

// The store work of a new handler: a connection for the lowest number, then the project's rows
// on the record list's own open connection.
void BM_StartNewHandler_Bare(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    // Taken from the program's own query, so that the floor runs the same SQL. Only its text is
    // kept; the project is bound anew on each pass.
    const std::string lowestNumberSql = tw::queries::lowestNumber(tw::Variant(QString())).sql.toStdString();
    const RawDb list = openRaw(f.store());
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& project = f.projectUtf8(i++);
        {
            // Opened and closed within each pass, so the cost of a fresh connection is part of the
            // floor. The list's connection stays open throughout.
            const RawDb db = openRaw(f.store());
            // The stored spelling first, as the program looks it up.
            const RawStatement spelling =
                prepareRaw(db.get(), "SELECT [Project] FROM [Project Names] WHERE [Project] = ?1");
            sqlite3_bind_text(spelling.get(), 1, project.data(), static_cast<int>(project.size()), SQLITE_TRANSIENT);
            // A project with no stored spelling gives DONE, which require accepts as well as a
            // row.
            require(sqlite3_step(spelling.get()), db.get());
            const RawStatement lowest = prepareRaw(db.get(), lowestNumberSql.c_str());
            sqlite3_bind_text(lowest.get(), 1, project.data(), static_cast<int>(project.size()), SQLITE_TRANSIENT);
            require(sqlite3_step(lowest.get()), db.get());
            benchmark::DoNotOptimize(sqlite3_column_int64(lowest.get(), 0));
        }
        const RawStatement rows = prepareRaw(
            list.get(), "SELECT rowid, * FROM [Custom Error Numbers] WHERE [Project] = ?1 ORDER BY [CustErrNum]");
        sqlite3_bind_text(rows.get(), 1, project.data(), static_cast<int>(project.size()), SQLITE_TRANSIENT);
        int count = 0;
        while (sqlite3_step(rows.get()) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(rows.get()); ++c) {
                // Reading each column as text makes SQLite fetch and convert the values; stepping
                // alone would leave much of that work undone.
                benchmark::DoNotOptimize(sqlite3_column_text(rows.get(), c));
            }
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
}

// Each save is of a new pair: numbers of a project of its own, counting down.
void BM_SaveCopyHandler_Window(benchmark::State& state) {
    Window& w = Window::get();
    tw::HandlerContext& ctx = w.ctx();
    for (const auto& [box, text] : {std::pair{tw::Box::txtCustFunctionName, "CalcTotal"},
                                    {tw::Box::txtCustErrStmt, "On Error GoTo err_1"},
                                    {tw::Box::txtCustErrHandler, "err_1:"},
                                    {tw::Box::txtCustErrMB1, "Refer to Error number 1 "},
                                    {tw::Box::txtCustErrMB3, "Bench"}}) {
        ctx.view.setText(box, QString::fromLatin1(text));
    }
    ctx.view.setProjectText(QStringLiteral("SavedByWindow"));
    std::int64_t number = 32767;
    for (auto _ : state) {
        // The number is set again before each save so that the pair is new: 2000 passes use 32767
        // down to 30768.
        ctx.record().CustErrNum = tw::Variant(number--);
        if (tw::SaveCopyHandler(ctx) != tw::SaveOutcome::Saved) {
            state.SkipWithError("the save failed");
            break;
        }
    }
}

void BM_SaveCopyHandler_Bare(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    int number = 32767;
    for (auto _ : state) {
        const RawDb db = openRaw(f.store());
        // Takes the write lock before the look-ups, so no other writer can add the pair between
        // the check and the insert.
        require(sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db.get());
        {
            const RawStatement spelling =
                prepareRaw(db.get(), "SELECT [Project] FROM [Project Names] WHERE [Project] = 'SavedBare'");
            // Whether a row is found does not matter here; the look-up is made for its cost.
            benchmark::DoNotOptimize(sqlite3_step(spelling.get()));
        }
        {
            const RawStatement pair = prepareRaw(
                db.get(), "SELECT rowid, * FROM [Custom Error Numbers] WHERE [Project] = ?1 AND [CustErrNum] = ?2");
            sqlite3_bind_text(pair.get(), 1, "SavedBare", -1, SQLITE_STATIC);
            sqlite3_bind_int(pair.get(), 2, number);
            // Looks for the number about to be inserted. It is lowered only when the insert binds
            // it, so both statements of a pass see the same one, 32767 on the first.
            benchmark::DoNotOptimize(sqlite3_step(pair.get()));
        }
        {
            const RawStatement insert = prepareRaw(
                db.get(), "INSERT INTO [Custom Error Numbers] ([CustFunctionName], [CustErrNum], [Project], "
                          "[CustErrStmt], [CustErrHandler], [CustErrMB1], [CustErrMB2], [CustErrMB3], [MB21], [MB22], "
                          "[MB23], [MB24], [CustErrEDS], [CustErrEF]) VALUES ('CalcTotal', ?1, 'SavedBare', "
                          "'On Error GoTo err_1', 'err_1:', 'Refer to Error number 1 ', 0, 'Bench', 0, 0, 0, 0, 1, 1)");
            sqlite3_bind_int(insert.get(), 1, number--);
            require(sqlite3_step(insert.get()), db.get());
        }
        // The statements above are finalized by the end of their blocks, before the commit. The
        // commit is inside the timed loop, since making the row permanent is part of a save.
        require(sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr), db.get());
    }
}

BENCHMARK(BM_StartNewHandler_Window)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartNewHandler_Bare)->Unit(benchmark::kMicrosecond);
// The fixed count gives both sides the same number of new rows. Left to choose, the library would
// call the function again with growing counts, and each call would start over at 32767 with pairs
// already saved.
BENCHMARK(BM_SaveCopyHandler_Window)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_SaveCopyHandler_Bare)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

int main(int argc, char** argv) {
    // Must be set before the QApplication is made, which reads it while starting. A platform the
    // user has named is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt takes its own options out of argc and argv first; what remains goes to the benchmark
    // library, which refuses what it does not know.
    QApplication app(argc, argv);
    if (!bench::initialise(&argc, argv)) {
        return 1;
    }
    // The names must be those of the functions registered above, ours first and its floor second.
    // A misspelt one drops its ratio without a message.
    bench::RatioReporter reporter({{"BM_StartNewHandler_Window", "BM_StartNewHandler_Bare"},
                                   {"BM_SaveCopyHandler_Window", "BM_SaveCopyHandler_Bare"}},
                                  "a keystroke command should answer within 16 ms");
    return bench::runAll(reporter);
}
