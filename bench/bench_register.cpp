// check of a project of 1,000 files and 10,000 procedures against the 1,000,000-row store,
// beside reading the same files' bytes (what cat does) as the floor; list of that store beside
// the sqlite3 shell's list mode.
#include "BenchSupport.h"
#include "register/StoreTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Times the store tool's check and list commands beside hand-written floors, with what they print
// sent to /dev/null. Sources writes the project that check reads, and the check floor reads those
// same files. Both list formats go through runList, and their floor queries the same fixture store
// through bare SQLite. The fixture and the sources are fetched before each timing loop, so
// building them is not part of a figure.
constexpr int kFiles = 1000;
constexpr int kProceduresPerFile = 10;

// unique_ptr calls its deleter only for a non-null pointer, so fclose is not handed null here.
struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

/// The big project's first 10,000 numbers, each in the procedure the store names for it.
class Sources {
public:
    // The files are written on the first call and shared by later ones; the temporary folder goes
    // when the static is destroyed at exit.
    static Sources& get() {
        static Sources sources;
        return sources;
    }
    const QString& folder() const { return m_folder; }
    const QStringList& files() const { return m_files; }

private:
    Sources() : m_folder(m_dir.path()) {
        int procedure = 0;
        for (int f = 0; f < kFiles; ++f) {
            QByteArray text = "Attribute VB_Name = \"Module" + QByteArray::number(f) + "\"\r\nOption Explicit\r\n";
            // procedure runs on across files while p restarts: file 3 with p = 4 holds procedure
            // 34, so no name occurs twice in the project.
            for (int p = 0; p < kProceduresPerFile; ++p, ++procedure) {
                // Counts down from 32767: procedure 0 gets 32767 and procedure 9,999 gets 22768.
                // The same n goes into the On Error line, the label and the message, which must
                // stay in agreement.
                const QByteArray n = QByteArray::number(32767 - procedure);
                text += "\r\nPublic Function Procedure" + QByteArray::number(procedure) +
                        "(ByVal a As Long) As Long\r\n    On Error GoTo err_" + n +
                        "\r\n    Dim total As Long\r\n    total = a * 2 ' doubled\r\n    Procedure" +
                        QByteArray::number(procedure) + " = total\r\n    Exit Function\r\n\r\nerr_" + n +
                        ":\r\n    MsgBox \"Refer to Error number " + n +
                        " \" & Error$ , 0,\"BigProject\"\r\n    Exit Function\r\nEnd Function\r\n";
            }
            const QString path = m_folder + QStringLiteral("/Module%1.bas").arg(f);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
                std::abort();
            }
            m_files << path;
        }
    }
    // Must stay declared before m_folder, which is initialised from its path; members are
    // initialised in order of declaration.
    QTemporaryDir m_dir;
    QString m_folder;
    QStringList m_files;
};

void BM_Check_Project(benchmark::State& state) {
    // The fixture gives the store's file, while --store is handed the folder that holds it.
    const QString store = QFileInfo(bench::Fixture::get().store()).absolutePath();
    const Sources& sources = Sources::get();
    const std::unique_ptr<std::FILE, FileCloser> sink(std::fopen("/dev/null", "w"));
    for (auto _ : state) {
        tw::reg::Output out(sink.get());
        tw::reg::Output err(sink.get());
        const int status =
            tw::runStoreTool({QStringLiteral("check"), QStringLiteral("--project"), bench::Fixture::get().bigProject(),
                              QStringLiteral("--store"), store, sources.folder()},
                             out, err);
        // The generated project is meant to pass, so a non-zero status ends the run rather than
        // timing a check that found problems.
        if (status != 0) {
            state.SkipWithError("check found problems in the generated project");
            break;
        }
    }
}
BENCHMARK(BM_Check_Project)->Unit(benchmark::kMillisecond);

void BM_Check_Floor(benchmark::State& state) {
    const Sources& sources = Sources::get();
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const QString& path : sources.files()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                bytes += file.readAll().size();
            }
        }
        // Using the total keeps the compiler from dropping the work that produces it.
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_Check_Floor)->Unit(benchmark::kMillisecond);

// format is appended to the common arguments; an empty list leaves the tool on its default format.
void runList(benchmark::State& state, const QStringList& format) {
    const QString store = QFileInfo(bench::Fixture::get().store()).absolutePath();
    const std::unique_ptr<std::FILE, FileCloser> sink(std::fopen("/dev/null", "w"));
    for (auto _ : state) {
        tw::reg::Output out(sink.get());
        tw::reg::Output err(sink.get());
        tw::runStoreTool(QStringList{QStringLiteral("list"), QStringLiteral("--store"), store} + format, out, err);
    }
}

void BM_List_Table(benchmark::State& state) {
    runList(state, {});
}
// A fixed count of three keeps the library from choosing its own number of passes over the large
// store.
BENCHMARK(BM_List_Table)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_List_Tsv(benchmark::State& state) {
    runList(state, {QStringLiteral("--format=tsv")});
}
BENCHMARK(BM_List_Tsv)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the sqlite3 shell's list mode does: every column as text, '|' between them.
void BM_List_ShellFloor(benchmark::State& state) {
    const bench::RawDb db = bench::openRaw(bench::Fixture::get().store());
    const std::unique_ptr<std::FILE, FileCloser> sink(std::fopen("/dev/null", "w"));
    for (auto _ : state) {
        // Prepared inside the loop, so each iteration pays for preparing the statement as well as
        // for stepping it.
        const bench::RawStatement rows = bench::prepareRaw(
            db.get(), "SELECT [Project], [CustErrNum], [CustFunctionName], [CustErrStmt], [CustErrHandler], "
                      "[CustErrMB1], [CustErrMB2], [CustErrMB3], [MB21], [MB22], [MB23], [MB24], [CustErrEDS], "
                      "[CustErrEF] FROM [Custom Error Numbers] ORDER BY [Project], [CustErrNum]");
        while (sqlite3_step(rows.get()) == SQLITE_ROW) {
            // 14 is the number of columns selected above; the two must change together.
            for (int c = 0; c < 14; ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), c));
                // The bar goes before every column but the first, so 14 columns get 13 bars and
                // none trails.
                if (c > 0) {
                    std::fputc('|', sink.get());
                }
                // SQLite returns a null pointer for a NULL column, which fputs must not be given;
                // it prints as empty text.
                std::fputs(text != nullptr ? text : "", sink.get());
            }
            std::fputc('\n', sink.get());
        }
    }
}
BENCHMARK(BM_List_ShellFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (!bench::initialise(&argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter({{"BM_Check_Project", "BM_Check_Floor"},
                                   {"BM_List_Table", "BM_List_ShellFloor"},
                                   {"BM_List_Tsv", "BM_List_ShellFloor"}},
                                  "aim: check well under a second on 1,000 files; list at most 1.2");
    return bench::runAll(reporter);
}
