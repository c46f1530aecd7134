// number on one module of 1,000, 4,000 and 16,000 bare procedures, beside the floor of copying the
// same bytes into a new file beside it and renaming it over the old one, what any rewrite costs.
// The time per procedure should stay flat as the module grows.
#include "BenchSupport.h"
#include "register/StoreTool.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Times the store tool's number command on one generated module, and a plain read, write and
// rename of the same text as its floor. Both runs build their text with module() from the
// benchmark's argument, which lets main pair them by size. The number run creates its store once,
// then puts the bare module and an empty table back before each iteration while the clock is
// paused. The copy run needs no such reset, as it leaves the same bytes behind.
struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

QByteArray module(long procedures) {
    QByteArray text = "Attribute VB_Name = \"Big\"\r\nOption Explicit\r\n";
    for (long p = 0; p < procedures; ++p) {
        text += "\r\nPublic Sub Procedure" + QByteArray::number(p) +
                "(ByVal a As Long)\r\n    Debug.Print a * 2\r\nEnd Sub\r\n";
    }
    return text;
}

// WriteOnly truncates, so no tail of an earlier, longer file survives. A short write aborts, since
// a time taken on part of the text would mean nothing.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::abort();
    }
}

void BM_Number_OneModule(benchmark::State& state) {
    const QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/Big.bas");
    const QByteArray text = module(state.range(0));
    const std::unique_ptr<std::FILE, FileCloser> sink(std::fopen("/dev/null", "w"));
    {
        tw::reg::Output out(sink.get());
        tw::reg::Output err(sink.get());
        tw::runStoreTool({QStringLiteral("create"), dir.path()}, out, err);
    }
    for (auto _ : state) {
        // Without this reset, later iterations would meet a module that already has its numbers.
        state.PauseTiming();
        writeAll(file, text);
        {
            // The braces end the raw connection's scope before timing resumes and the tool opens
            // the store.
            const bench::RawDb db = bench::openRaw(dir.path() + QStringLiteral("/Tallowin.mdb"));
            bench::require(sqlite3_exec(db.get(), "DELETE FROM [Custom Error Numbers]", nullptr, nullptr, nullptr),
                           db.get());
        }
        state.ResumeTiming();
        tw::reg::Output out(sink.get());
        tw::reg::Output err(sink.get());
        if (tw::runStoreTool({QStringLiteral("number"), QStringLiteral("--project=Big"), QStringLiteral("--store"),
                              dir.path(), file},
                             out, err) != 0) {
            state.SkipWithError("number failed");
        }
    }
    state.SetComplexityN(state.range(0));
}
// With no curve named, Complexity fits the best one to the three sizes.
BENCHMARK(BM_Number_OneModule)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_Number_CopyFloor(benchmark::State& state) {
    const QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/Big.bas");
    const QByteArray text = module(state.range(0));
    writeAll(file, text);
    for (auto _ : state) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            std::abort();
        }
        writeAll(file + QStringLiteral(".new"), in.readAll());
        // std::rename replaces an existing target on POSIX, where QFile::rename would refuse.
        std::rename(QFile::encodeName(file + QStringLiteral(".new")).constData(), QFile::encodeName(file).constData());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Number_CopyFloor)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char** argv) {
    if (!bench::initialise(&argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter({{"BM_Number_OneModule/1000", "BM_Number_CopyFloor/1000"},
                                   {"BM_Number_OneModule/4000", "BM_Number_CopyFloor/4000"},
                                   {"BM_Number_OneModule/16000", "BM_Number_CopyFloor/16000"}},
                                  "the same ratio at every size: time linear in the procedures");
    return bench::runAll(reporter);
}
