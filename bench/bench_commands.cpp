// The window's commands that touch one row or the catalogue, as a user runs them, offscreen on the
// 1,000,000-row store, each beside bare SQLite doing the same store work: drop a row on the number
// box to load it, delete the displayed row, Get VB Errors.
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "builder/DeleteRecord.h"
#include "builder/LoadRecord.h"
#include "builder/ProjectBox.h"
#include "platform/MessageBoxes.h"
#include "platform/RuntimeMessages.h"
#include "ui/FrmMain.h"
#include "ui/FrmMainBehaviour.h"

#include <QAction>
#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::Fixture;
using bench::openRaw;
using bench::prepareRaw;
using bench::RawDb;
using bench::RawStatement;
using bench::require;

/// Answers Yes to a question and counts every other box: a benchmark that shows one has failed.
class AnsweringBoxes : public tw::MessageBoxes {
public:
    int MsgBox(const QString& text, int buttons, const QString&) override {
        if (buttons == 276) {
            return tw::answer::Yes;
        }
        ++shown;
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return tw::answer::OK;
    }
    int shown = 0;
};

/// A project of whole rows, as the program saves them (the fixture's rows leave most fields empty,
/// which a load refuses), added to the benchmark store once.
constexpr int kFullRows = 100;
const QString kFullProject = QStringLiteral("WholeRows");

void addFullRows() {
    const RawDb db = openRaw(Fixture::get().store());
    require(sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr), db.get());
    const RawStatement insert = prepareRaw(
        db.get(), "INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], [CustFunctionName], [CustErrStmt], "
                  "[CustErrHandler], [CustErrMB1], [CustErrMB2], [CustErrMB3], [MB21], [MB22], [MB23], [MB24], "
                  "[CustErrEDS], [CustErrEF]) VALUES ('WholeRows', ?1, 'Procedure', 'On Error GoTo err_1', 'err_1:', "
                  "'Refer to Error number 1 ', 16, 'WholeRows', 0, 16, 0, 0, 1, 1)");
    for (int n = 0; n < kFullRows; ++n) {
        sqlite3_bind_int(insert.get(), 1, 32767 - n);
        require(sqlite3_step(insert.get()), db.get());
        sqlite3_reset(insert.get());
    }
    require(sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr), db.get());
}

/// Adds the whole rows when the window is made, before the window opens.
struct FullRows {
    FullRows() { addFullRows(); }
};

/// The main window over the benchmark store, loaded once, after the whole rows are in.
struct Window : FullRows, bench::MainWindow<AnsweringBoxes> {
    static Window& get() {
        static Window w;
        return w;
    }
};

const char* const kPairSql = "SELECT rowid, * FROM [Custom Error Numbers] WHERE [Project] = ?1 AND [CustErrNum] = ?2";
const char* const kListSql = "SELECT rowid, * FROM [Custom Error Numbers] WHERE [Project] = ?1 ORDER BY [CustErrNum]";

void bindPair(sqlite3_stmt* s, const std::string& project, int number) {
    sqlite3_bind_text(s, 1, project.data(), static_cast<int>(project.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 2, number);
}

void readAll(sqlite3_stmt* s) {
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            benchmark::DoNotOptimize(sqlite3_column_text(s, c));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Drop a row on the number box: the row of the project box's project and that number is loaded.

void BM_DropLoad_Window(benchmark::State& state) {
    Window& w = Window::get();
    w.boxes.shown = 0;
    w.ctx().view.setProjectText(kFullProject);
    std::size_t i = 0;
    for (auto _ : state) {
        tw::DropOnErrNum(w.ctx(), static_cast<std::int16_t>(32767 - static_cast<int>(i % kFullRows)));
        ++i;
    }
    if (w.boxes.shown != 0) {
        state.SkipWithError("a failure was reported");
    }
}

// A connection of the command's own, as the program opens one, and the pair look-up.
void BM_DropLoad_Bare(benchmark::State& state) {
    Window::get(); // the same store, whole rows added
    const std::string project = kFullProject.toStdString();
    std::size_t i = 0;
    for (auto _ : state) {
        const RawDb db = openRaw(Fixture::get().store());
        const RawStatement pair = prepareRaw(db.get(), kPairSql);
        bindPair(pair.get(), project, 32767 - static_cast<int>(i % kFullRows));
        ++i;
        readAll(pair.get());
    }
}

// ---------------------------------------------------------------------------------------------
// Delete the displayed row: confirmed, deleted, the record list refreshed. The row is put back
// outside the timing.

constexpr int kDeleteProject = 17;

void putBack(sqlite3* db, const std::string& project, int number) {
    const RawStatement insert =
        prepareRaw(db, "INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], [CustFunctionName], "
                       "[CustErrMB2]) VALUES (?1, ?2, 'Procedure', 16)");
    bindPair(insert.get(), project, number);
    require(sqlite3_step(insert.get()), db);
}

void BM_Delete_Window(benchmark::State& state) {
    Window& w = Window::get();
    w.boxes.shown = 0;
    const Fixture& f = Fixture::get();
    const RawDb side = openRaw(f.store());
    const QString project = f.project(kDeleteProject);
    tw::HandlerContext& ctx = w.ctx();
    ctx.view.setText(tw::Box::txtCustFunctionName, QString());
    ctx.view.setProjectText(project);
    tw::ProjectBoxDoubleClick(ctx); // the record list shows the project
    for (auto _ : state) {
        ctx.view.setProjectText(project);
        ctx.view.setText(tw::Box::txtCustErrNum, QStringLiteral("32767"));
        tw::DeleteErrorRecord(ctx);
        state.PauseTiming();
        putBack(side.get(), f.projectUtf8(kDeleteProject), 32767);
        state.ResumeTiming();
    }
    if (w.boxes.shown != 0) {
        state.SkipWithError("a failure was reported");
    }
}

// The same store work: the command's own connection, the pair look-up, the delete by rowid, then
// the record list's rows again on its open connection.
void BM_Delete_Bare(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    const std::string& project = f.projectUtf8(kDeleteProject);
    const RawDb list = openRaw(f.store());
    const RawDb side = openRaw(f.store());
    for (auto _ : state) {
        {
            const RawDb db = openRaw(f.store());
            const RawStatement pair = prepareRaw(db.get(), kPairSql);
            bindPair(pair.get(), project, 32767);
            require(sqlite3_step(pair.get()), db.get());
            const sqlite3_int64 rowid = sqlite3_column_int64(pair.get(), 0);
            sqlite3_reset(pair.get());
            const RawStatement del = prepareRaw(db.get(), "DELETE FROM [Custom Error Numbers] WHERE rowid = ?1");
            sqlite3_bind_int64(del.get(), 1, rowid);
            require(sqlite3_step(del.get()), db.get());
        }
        const RawStatement rows = prepareRaw(list.get(), kListSql);
        sqlite3_bind_text(rows.get(), 1, project.data(), static_cast<int>(project.size()), SQLITE_TRANSIENT);
        readAll(rows.get());
        state.PauseTiming();
        putBack(side.get(), project, 32767);
        state.ResumeTiming();
    }
}

// ---------------------------------------------------------------------------------------------
// Get VB Errors: the catalogue emptied and rebuilt, one stored row per code with a text, each its
// own write as the command makes them, then shown.

void BM_GetVBErrors_Window(benchmark::State& state) {
    Window& w = Window::get();
    w.boxes.shown = 0;
    QAction* get = w.window->action("mnuGetVBErrors");
    for (auto _ : state) {
        get->trigger();
    }
    if (w.boxes.shown != 0) {
        state.SkipWithError("a failure was reported");
    }
}

// Favours the floor a little: each insert is not read back, as our layer's Update reads it back.
void BM_GetVBErrors_Bare(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    std::vector<std::pair<int, std::string>> texts;
    for (int code = 1; code <= 32767; ++code) {
        const QString text = tw::runtimeErrorText(code);
        if (text != tw::kApplicationDefinedError) {
            texts.emplace_back(code, text.toStdString());
        }
    }
    const RawDb shown = openRaw(f.store());
    for (auto _ : state) {
        const RawDb db = openRaw(f.store());
        require(sqlite3_exec(db.get(), "DELETE FROM [VB Error Codes]", nullptr, nullptr, nullptr), db.get());
        const RawStatement insert =
            prepareRaw(db.get(), "INSERT INTO [VB Error Codes] ([VBErrorCode], [VBErrorText]) VALUES (?1, ?2)");
        for (const auto& [code, text] : texts) {
            sqlite3_bind_int(insert.get(), 1, code);
            sqlite3_bind_text(insert.get(), 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            require(sqlite3_step(insert.get()), db.get());
            sqlite3_reset(insert.get());
        }
        const RawStatement all = prepareRaw(shown.get(), "SELECT rowid, * FROM [VB Error Codes]");
        readAll(all.get());
    }
}

BENCHMARK(BM_DropLoad_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropLoad_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delete_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delete_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetVBErrors_Bare)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GetVBErrors_Window)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (!bench::initialise(&argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter({{"BM_DropLoad_Window", "BM_DropLoad_Bare"},
                                   {"BM_Delete_Window", "BM_Delete_Bare"},
                                   {"BM_GetVBErrors_Window", "BM_GetVBErrors_Bare"}},
                                  "no goal in the issue; near 1");
    return bench::runAll(reporter);
}
