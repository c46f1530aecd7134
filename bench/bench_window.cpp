// The main window as a user meets it, offscreen: the start of a program that opens it (to its first
// paint) beside a bare Qt window's start, and Enter on the 65,536-row project to the painted record
// list beside bare SQLite, with the memory the list takes.
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "platform/Engine.h"
#include "platform/MessageBoxes.h"
#include "store/CustomErrorQueries.h"
#include "store/Schema.h"
#include "ui/FrmMain.h"
#include "ui/Layout.h"
#include "ui/MainWindowFactory.h"
#include "ui/QtClipboard.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using bench::CountingBoxes;
using bench::Fixture;
using bench::openRaw;
using bench::PaintWatch;
using bench::prepareRaw;
using bench::RawDb;
using bench::RawStatement;
using bench::require;

// ---------------------------------------------------------------------------------------------
// The start of a program that shows a window, to its first paint: run as a child of the benchmark.

int runChild(const char* mode, const char* directory, int paintedFd) {
    int argc = 1;
    char name[] = "bench_window";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QDir::setCurrent(QString::fromLocal8Bit(directory));
    tw::ModuleState state;
    CountingBoxes boxes;
    tw::QtClipboard clipboard;
    QWidget bare;
    QWidget* shown = &bare;
    if (std::strcmp(mode, "program") == 0) {
        shown = tw::createMainWindow(tw::AppContext{state, boxes, clipboard});
    } else if (std::strcmp(mode, "controls") == 0) {
        shown = new tw::FrmMain(tw::AppContext{state, boxes, clipboard});
    } else {
        bare.resize(625, 430); // the main window's size at 96 DPI
        if (std::strcmp(mode, "bare-text") == 0) {
            // One line in the form's font: the font system is started, as in any window with text.
            auto* label = new QLabel(QStringLiteral("Function / Sub Name"), &bare);
            label->setFont(tw::formFont());
        }
    }
    PaintWatch watch(shown);
    shown->show();
    if (!watch.waitForPaint()) {
        return 2;
    }
    // The parent's clock stops here: what the program does as it ends is no part of its start, and
    // a bare window pays at its end for the font set-up it never needed.
    const char painted = 'p';
    if (::write(paintedFd, &painted, 1) != 1) {
        return 4;
    }
    return boxes.shown == 0 ? 0 : 3;
}

/// A pipe's end, closed when it goes.
class PipeEnd {
public:
    explicit PipeEnd(int fd) : m_fd(fd) {}
    PipeEnd(const PipeEnd&) = delete;
    PipeEnd& operator=(const PipeEnd&) = delete;
    ~PipeEnd() { close(); }
    int fd() const { return m_fd; }
    void close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd;
};

std::string selfPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

/// Starts this program as a child in the given mode; the time from its start to its first paint,
/// or nothing when it failed.
std::optional<double> timeChild(const std::string& self, const char* mode, const std::string& directory) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const PipeEnd reading(fds[0]);
    PipeEnd writing(fds[1]);
    // The child's end as descriptor 3, open across exec.
    constexpr int kChildFd = 3;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writing.fd(), kChildFd);
    std::vector<std::string> args{self, "--child", mode, directory, std::to_string(kChildFd)};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return std::nullopt;
    }
    writing.close(); // only the child holds it now, so its end ends the read
    char painted = 0;
    const bool gotPaint = ::read(reading.fd(), &painted, 1) == 1;
    const auto end = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!gotPaint || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return std::chrono::duration<double>(end - start).count();
}

/// An empty store in a directory of its own, for the window's start at the smallest size.
QString emptyStoreDir() {
    static QTemporaryDir dir;
    static const bool made = [] {
        tw::createStore(dir.filePath(QStringLiteral("Tallowin.mdb")));
        return true;
    }();
    (void)made;
    return dir.path();
}

std::string storeDir(int size) {
    return (size == 0 ? emptyStoreDir() : QFileInfo(Fixture::get().store()).absolutePath()).toStdString();
}

void windowStart(benchmark::State& state, const char* mode, int size) {
    const std::string self = selfPath();
    const std::string dir = storeDir(size);
    for (auto _ : state) {
        const std::optional<double> seconds = timeChild(self, mode, dir);
        if (!seconds) {
            state.SkipWithError("the child failed");
            break;
        }
        state.SetIterationTime(*seconds);
    }
}

// On an empty store, and on the store of 1,000,000 rows with the big project.
void BM_WindowStart_Program_EmptyStore(benchmark::State& state) {
    windowStart(state, "program", 0);
}
// A window with nothing in it. Favours the floor: it loads no font and paints no text.
void BM_WindowStart_BareQt_EmptyStore(benchmark::State& state) {
    windowStart(state, "bare", 0);
}
// A bare window with one line in the form's font: the font system starts, one face is loaded and
// one line painted. Still favours the floor.
void BM_WindowStart_BareQtWithText_EmptyStore(benchmark::State& state) {
    windowStart(state, "bare-text", 0);
}
// The window's controls, captions and menus as the program builds them, with no data sources and
// no store: what Qt itself takes for this window. Favours the floor a little: its grids have no
// columns to measure.
void BM_WindowStart_ControlsWithoutStore(benchmark::State& state) {
    windowStart(state, "controls", 0);
}
void BM_WindowStart_Program_BigStore(benchmark::State& state) {
    windowStart(state, "program", 1);
}
void BM_WindowStart_BareQt_BigStore(benchmark::State& state) {
    windowStart(state, "bare", 1);
}

// ---------------------------------------------------------------------------------------------
// The window opened again inside a program that is running already, as the host opens it from the
// add-in's menu line: the font system, the style, Qt's plugins and the faces the window uses are
// loaded; its controls and the store's work are new each time.

/// Opens a window, shows it and runs events until it is painted; its close and delete are not timed.
void openAgain(benchmark::State& state, const std::function<QWidget*()>& open) {
    const auto once = [&](bool timed) {
        const QPointer<QWidget> w = open();
        PaintWatch watch(w);
        w->show();
        const bool painted = watch.waitForPaint();
        if (timed) {
            state.PauseTiming();
        }
        delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (timed) {
            state.ResumeTiming();
        }
        return painted;
    };
    // A first time untimed, as the program has shown windows before.
    if (!once(false)) {
        state.SkipWithError("the window was not painted");
        return;
    }
    for (auto _ : state) {
        if (!once(true)) {
            state.SkipWithError("the window was not painted");
            break;
        }
    }
}

void programAgain(benchmark::State& state, int size) {
    QDir::setCurrent(QString::fromStdString(storeDir(size)));
    tw::ModuleState moduleState;
    CountingBoxes boxes;
    tw::QtClipboard clipboard;
    openAgain(state, [&]() -> QWidget* { return tw::createMainWindow(tw::AppContext{moduleState, boxes, clipboard}); });
    if (boxes.shown != 0) {
        state.SkipWithError("a failure was reported");
    }
}

void BM_WindowOpenAgain_Program_EmptyStore(benchmark::State& state) {
    programAgain(state, 0);
}
void BM_WindowOpenAgain_Program_BigStore(benchmark::State& state) {
    programAgain(state, 1);
}
// A window with nothing in it, opened in the same running program. Favours the floor.
void BM_WindowOpenAgain_BareQt(benchmark::State& state) {
    openAgain(state, [] {
        auto* bare = new QWidget;
        bare->resize(625, 430);
        return bare;
    });
}

// ---------------------------------------------------------------------------------------------
// Enter on the big project.

/// The main window over the benchmark store, loaded once.
struct Window {
    Window() {
        QDir::setCurrent(QFileInfo(Fixture::get().store()).absolutePath());
        window = tw::createMainWindow(tw::AppContext{state, boxes, clipboard});
        window->show();
        QCoreApplication::processEvents();
        project = window->control<QComboBox>("cmbProject");
        grid = window->control<QTableView>("DBGrid1");
        watch = std::make_unique<PaintWatch>(grid->viewport());
    }
    static Window& get() {
        static Window w;
        return w;
    }
    void key(QWidget* to, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods);
        QApplication::sendEvent(to, &release);
    }
    /// Enter in the project box on the big project, to the painted list.
    bool enterBigProject() {
        project->lineEdit()->setText(Fixture::get().bigProject());
        key(project->lineEdit(), Qt::Key_Return);
        return watch->waitForPaint() && grid->model()->rowCount() > 65536;
    }
    tw::ModuleState state;
    CountingBoxes boxes;
    tw::QtClipboard clipboard;
    tw::FrmMain* window = nullptr;
    QComboBox* project = nullptr;
    QTableView* grid = nullptr;
    std::unique_ptr<PaintWatch> watch;
};

void BM_EnterBigProject_Window(benchmark::State& state) {
    Window& w = Window::get();
    for (auto _ : state) {
        if (!w.enterBigProject()) {
            state.SkipWithError("the list was not painted");
            break;
        }
    }
    if (w.boxes.shown != 0) {
        state.SkipWithError("a failure was reported");
    }
}

void bindBig(sqlite3_stmt* s) {
    const std::string big = Fixture::get().bigProject().toStdString();
    sqlite3_bind_text(s, 1, big.data(), static_cast<int>(big.size()), SQLITE_TRANSIENT);
}

void readRow(sqlite3_stmt* s) {
    for (int c = 0; c < sqlite3_column_count(s); ++c) {
        benchmark::DoNotOptimize(sqlite3_column_text(s, c));
    }
}

// The floor: the count and the first screen of rows, on an open connection, prepared once.
// Favours the floor: it keeps no keys and paints nothing.
void BM_EnterBigProject_FloorCountFirstScreen(benchmark::State& state) {
    const RawDb db = openRaw(Fixture::get().store());
    const RawStatement count = prepareRaw(db.get(), "SELECT COUNT(*) FROM [Custom Error Numbers] WHERE [Project] = ?1",
                                          SQLITE_PREPARE_PERSISTENT);
    const RawStatement first = prepareRaw(
        db.get(), "SELECT rowid, * FROM [Custom Error Numbers] WHERE [Project] = ?1 ORDER BY [CustErrNum] LIMIT 16",
        SQLITE_PREPARE_PERSISTENT);
    for (auto _ : state) {
        bindBig(count.get());
        require(sqlite3_step(count.get()), db.get());
        benchmark::DoNotOptimize(sqlite3_column_int64(count.get(), 0));
        sqlite3_reset(count.get());
        bindBig(first.get());
        while (sqlite3_step(first.get()) == SQLITE_ROW) {
            readRow(first.get());
        }
        sqlite3_reset(first.get());
    }
}

// The store work the program does, in its own query texts prepared once: every key in order, then
// the first page of rows by key. Paints nothing.
void BM_EnterBigProject_BareKeyset(benchmark::State& state) {
    const RawDb db = openRaw(Fixture::get().store());
    const RawStatement keys =
        prepareRaw(db.get(), "SELECT rowid FROM [Custom Error Numbers] WHERE [Project] = ?1 ORDER BY [CustErrNum]",
                   SQLITE_PREPARE_PERSISTENT);
    std::string pageSql =
        "SELECT rowid, * FROM [Custom Error Numbers] NOT INDEXED WHERE ([Project] = ?1) AND rowid IN (";
    for (int i = 0; i < 64; ++i) {
        pageSql += (i ? ", ?" : "?") + std::to_string(i + 2);
    }
    pageSql += ")";
    const RawStatement page = prepareRaw(db.get(), pageSql.c_str(), SQLITE_PREPARE_PERSISTENT);
    std::vector<sqlite3_int64> held;
    for (auto _ : state) {
        held.clear();
        bindBig(keys.get());
        while (sqlite3_step(keys.get()) == SQLITE_ROW) {
            held.push_back(sqlite3_column_int64(keys.get(), 0));
        }
        sqlite3_reset(keys.get());
        bindBig(page.get());
        for (int i = 0; i < 64; ++i) {
            sqlite3_bind_int64(page.get(), i + 2, held[static_cast<std::size_t>(i)]);
        }
        while (sqlite3_step(page.get()) == SQLITE_ROW) {
            readRow(page.get());
        }
        sqlite3_reset(page.get());
    }
}

// The record list's recordset through our layer alone: opened on the big project, its first screen read.
void BM_EnterBigProject_Layer(benchmark::State& state) {
    tw::engine::Database db = tw::engine::Database::open(Fixture::get().store());
    const tw::engine::Query query = tw::queries::projectRows(tw::Variant(Fixture::get().bigProject()));
    for (auto _ : state) {
        const tw::engine::Recordset rs = db.OpenRecordset(query);
        for (int row = 0; row < 16; ++row) {
            for (int c = 0; c < rs.fieldNames().size(); ++c) {
                benchmark::DoNotOptimize(rs.value(row, c));
            }
        }
    }
}

// What the big list costs in memory: Enter, Ctrl+End to its last row, Enter again.
void BM_EnterBigProject_Memory(benchmark::State& state) {
    Window& w = Window::get();
    for (auto _ : state) {
        const long before = bench::residentKiB();
        const long peakBefore = bench::peakResidentKiB();
        bool ok = w.enterBigProject();
        w.grid->setFocus();
        w.key(w.grid, Qt::Key_End, Qt::ControlModifier);
        ok = ok && w.watch->waitForPaint() && w.grid->currentIndex().row() >= 65535;
        ok = ok && w.enterBigProject();
        if (!ok) {
            state.SkipWithError("the list was not painted or did not reach its end");
            break;
        }
        const double growth = static_cast<double>(bench::residentKiB() - before) / 1024.0;
        const double peak = static_cast<double>(bench::peakResidentKiB() - peakBefore) / 1024.0;
        state.counters["rss_growth_MB"] = growth;
        state.counters["peak_growth_MB"] = peak;
        char text[64];
        std::snprintf(text, sizeof text, "%.1f MB (peak +%.1f MB)", growth, peak);
        bench::summarise("RSS growth: Enter, Ctrl+End, Enter on the 65,536-row project", text, "-", "-",
                         "<= 10 MB whatever the size");
    }
}

// Memory first, before any other use of the big list has raised the peak.
BENCHMARK(BM_EnterBigProject_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EnterBigProject_FloorCountFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterBigProject_BareKeyset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterBigProject_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterBigProject_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowOpenAgain_BareQt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowOpenAgain_Program_EmptyStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowOpenAgain_Program_BigStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowStart_BareQt_EmptyStore)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();
BENCHMARK(BM_WindowStart_BareQtWithText_EmptyStore)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();
BENCHMARK(BM_WindowStart_ControlsWithoutStore)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();
BENCHMARK(BM_WindowStart_Program_EmptyStore)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();
BENCHMARK(BM_WindowStart_BareQt_BigStore)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();
BENCHMARK(BM_WindowStart_Program_BigStore)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        return runChild(argv[2], argv[3], std::atoi(argv[4]));
    }
    QApplication app(argc, argv);
    if (!bench::initialise(&argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter({{"BM_EnterBigProject_Window", "BM_EnterBigProject_FloorCountFirstScreen"},
                                   {"BM_EnterBigProject_Window", "BM_EnterBigProject_BareKeyset"},
                                   {"BM_EnterBigProject_Layer", "BM_EnterBigProject_FloorCountFirstScreen"},
                                   {"BM_WindowStart_Program_EmptyStore", "BM_WindowStart_BareQt_EmptyStore"},
                                   {"BM_WindowStart_Program_EmptyStore", "BM_WindowStart_BareQtWithText_EmptyStore"},
                                   {"BM_WindowStart_Program_EmptyStore", "BM_WindowStart_ControlsWithoutStore"},
                                   {"BM_WindowStart_Program_BigStore", "BM_WindowStart_BareQt_BigStore"},
                                   {"BM_WindowStart_Program_BigStore", "BM_WindowStart_ControlsWithoutStore"},
                                   {"BM_WindowOpenAgain_Program_EmptyStore", "BM_WindowOpenAgain_BareQt"},
                                   {"BM_WindowOpenAgain_Program_BigStore", "BM_WindowOpenAgain_BareQt"}},
                                  "see each goal");
    reporter.setGoal("BM_EnterBigProject_Window", "<= 2x count + first screen");
    reporter.setGoal("BM_WindowStart_Program_EmptyStore", "<= 1.3x bare + 5 ms");
    reporter.setGoal("BM_WindowStart_Program_BigStore", "<= 1.3x bare + 5 ms");
    reporter.setGoal("BM_WindowOpenAgain_Program_EmptyStore", "<= 1.3x bare + 5 ms");
    reporter.setGoal("BM_WindowOpenAgain_Program_BigStore", "<= 1.3x bare + 5 ms");
    return bench::runAll(reporter);
}
