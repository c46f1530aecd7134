// The language server in-process: diagnostics after a one-character change in a 10,000-procedure
// module against the check of the same text alone, the code action on it, and the memory that
// 1,000 open modules take.
#include "BenchSupport.h"

#include "core/RegisterCheck.h"
#include "lsp/LanguageServer.h"
#include "store/Schema.h"

#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

namespace {

using tw::lsp::Json;

// Numbers run down from 32767 by one per procedure, so 10,000 of them end at 22768. The module
// text, the store rows and the line arithmetic of the code action all depend on this count.
constexpr int kProcedures = 10000;

/// Every procedure with its handler, the register holding each row; the last one bare.
QString bigModule() {
    QString text = QStringLiteral("Attribute VB_Name = \"modBig\"\r\nOption Explicit\r\n");
    for (int i = 0; i < kProcedures; ++i) {
        const int n = 32767 - i;
        // The last turn writes a procedure with no On Error and no number, so 22768 appears
        // neither in the text nor in the store.
        if (i + 1 == kProcedures) {
            text += QStringLiteral("Public Sub Bare()\r\n    x = 1\r\nEnd Sub\r\n");
            break;
        }
        text += QStringLiteral("Public Function P%1(ByVal a As Long) As Long\r\n    On Error GoTo err_%2\r\n"
                               "    ' work\r\n    P%1 = a + 1\r\n    Exit Function\r\nerr_%2:\r\n"
                               "    MsgBox \"Refer to Error number %2 \" & Error$ , 0,\"Big\"\r\nEnd Function\r\n")
                    .arg(i)
                    .arg(n);
    }
    return text;
}

// Built on the first call to get() and shared by the benchmarks. Each benchmark reaches it before
// its timing loop, so generating the text and filling the store are not measured.
class Bench {
public:
    static Bench& get() {
        static Bench b;
        return b;
    }
    QTemporaryDir dir;
    // Initialised before the constructor body runs, which then fills the store with rows that must
    // match this text.
    QString text = bigModule();
    std::string uri;

private:
    Bench() {
        tw::createStore(dir.filePath(QStringLiteral("Tallowin.mdb")));
        const bench::RawDb db = bench::openRaw(dir.filePath(QStringLiteral("Tallowin.mdb")));
        // One transaction around the inserts spares a commit for each of the 9,999 rows.
        bench::require(sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr), db.get());
        const bench::RawStatement insert = bench::prepareRaw(
            db.get(), "INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], [CustFunctionName], [CustErrMB2], "
                      "[MB21], [MB22], [MB23], [MB24], [CustErrEDS], [CustErrEF]) VALUES ('Big', ?1, ?2, 0, 0, 0, 0, "
                      "0, 1, 1)");
        // Stops one short of kProcedures to leave the bare procedure unregistered: P0 gets 32767
        // and P9998 gets 22769, the same pairing as in bigModule.
        for (int i = 0; i + 1 < kProcedures; ++i) {
            const QByteArray name = QByteArrayLiteral("P") + QByteArray::number(i);
            sqlite3_bind_int(insert.get(), 1, 32767 - i);
            // SQLite takes its own copy here, because name lives for one turn only.
            sqlite3_bind_text(insert.get(), 2, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert.get());
            // A statement has to be reset before new values can be bound for the next row.
            sqlite3_reset(insert.get());
        }
        bench::require(sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr), db.get());
        uri = QUrl::fromLocalFile(dir.filePath(QStringLiteral("modBig.bas"))).toString().toStdString();
    }
};

/// The client's first request: the benchmark's store, on the big project.
Json initializeOnBig() {
    return {{"jsonrpc", "2.0"},
            {"id", 1},
            {"method", "initialize"},
            {"params",
             {{"capabilities", Json::object()},
              {"initializationOptions", {{"store", Bench::get().dir.path().toStdString()}, {"project", "Big"}}}}}};
}

// A notification, so it carries no id. Version 1 is the base from which later changes count up.
Json didOpen(const std::string& uri, const std::string& text) {
    return {{"jsonrpc", "2.0"},
            {"method", "textDocument/didOpen"},
            {"params", {{"textDocument", {{"uri", uri}, {"languageId", "vb"}, {"version", 1}, {"text", text}}}}}};
}

/// A server with the big module open; what it sends is written out as the real one would be.
struct OpenServer {
    // The callback writes to this field and to lastRequest, so both are declared before the
    // server: they exist before it is built and outlive it. The callback also holds this, so the
    // object must stay where it was made.
    std::size_t sentBytes = 0;
    Json lastRequest;
    tw::lsp::LanguageServer server{[this](const Json& m) {
                                       sentBytes += m.dump().size();
                                       // A message with both a method and an id is a request from
                                       // the server that expects an answer. Replies lack the
                                       // method and notifications lack the id.
                                       if (m.contains("method") && m.contains("id")) {
                                           lastRequest = m;
                                       }
                                   },
                                   [](const std::string&) {}};
    OpenServer() {
        Bench& b = Bench::get();
        // The store and project have to be known before the module is opened.
        server.handle(initializeOnBig());
        server.handle(didOpen(b.uri, b.text.toStdString()));
    }
};

void BM_Lsp_DiagnosticsAfterChange(benchmark::State& state) {
    OpenServer s;
    const std::string uri = Bench::get().uri;
    // Odd values insert and even ones delete. The parity is read before ++version, so the first
    // change is an insertion sent as version 2.
    int version = 1;
    for (auto _ : state) {
        // One character typed into a comment, and taken out again the next time.
        const bool add = version % 2 == 1;
        const Json range = {{"start", {{"line", 4}, {"character", 11}}},
                            {"end", {{"line", 4}, {"character", add ? 11 : 12}}}};
        s.server.handle({{"jsonrpc", "2.0"},
                         {"method", "textDocument/didChange"},
                         {"params",
                          {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                           {"contentChanges", {{{"range", range}, {"text", add ? "x" : ""}}}}}}});
    }
    benchmark::DoNotOptimize(s.sentBytes);
}
BENCHMARK(BM_Lsp_DiagnosticsAfterChange)->Unit(benchmark::kMillisecond);

void BM_Lsp_CheckFloor(benchmark::State& state) {
    Bench& b = Bench::get();
    const QString file = b.dir.filePath(QStringLiteral("modBig.bas"));
    // Converted once, outside the timing. The generated text is plain ASCII, so Latin-1 loses
    // nothing.
    const QByteArray bytes = b.text.toLatin1();
    const tw::StoreLocation store = tw::storeAt(b.dir.path());
    for (auto _ : state) {
        // The register core's check of the same text, read from its bytes, as the store tool runs it.
        tw::RegisterCheck check(true);
        // The order matters: the text is read first, then the rows are fetched for the numbers it
        // uses, and finish comes last.
        check.read(file, bytes);
        tw::engine::Database db = tw::engine::Database::open(store.address);
        check.setRows(tw::registeredRows(db, QStringLiteral("Big"), false, check.usedNumbers()));
        benchmark::DoNotOptimize(check.finish(false, store.shown()));
    }
}
BENCHMARK(BM_Lsp_CheckFloor)->Unit(benchmark::kMillisecond);

// The action taken and refused: the number, the row, the edit planned, the row taken back.
void BM_Lsp_InsertHandlerAction(benchmark::State& state) {
    OpenServer s;
    const std::string uri = Bench::get().uri;
    // Zero-based header line of Bare: 2 + 8 * 9999 = 79994. A change to the line count of a
    // procedure in bigModule must be carried over here.
    const int bareHeader = 2 + 8 * (kProcedures - 1);
    int id = 100;
    for (auto _ : state) {
        s.server.handle({{"jsonrpc", "2.0"},
                         {"id", ++id},
                         {"method", "workspace/executeCommand"},
                         {"params", {{"command", "trapwise.insertHandler"}, {"arguments", {uri, bareHeader}}}}});
        // Answers the request just captured, by its own id. With the edit refused and no didChange
        // sent, Bare still lacks its handler when the next turn asks again.
        s.server.handle({{"jsonrpc", "2.0"}, {"id", s.lastRequest["id"]}, {"result", {{"applied", false}}}});
    }
}
BENCHMARK(BM_Lsp_InsertHandlerAction)->Unit(benchmark::kMillisecond);

void BM_Lsp_ThousandOpenFiles(benchmark::State& state) {
    Bench& b = Bench::get();
    QString module;
    for (int i = 0; i < 100; ++i) {
        module +=
            QStringLiteral("Public Sub S%1()\r\n    On Error GoTo err_%2\r\n    x = 1\r\n    Exit Sub\r\nerr_%2:\r\n"
                           "    MsgBox \"Refer to Error number %2 \" & Error$ , 0,\"Big\"\r\nEnd Sub\r\n")
                .arg(i)
                .arg(32767 - i);
    }
    const std::string text = module.toStdString();
    for (auto _ : state) {
        // Taken after the shared store and the module text exist, so the difference leaves them
        // out.
        const long before = bench::residentKiB();
        tw::lsp::LanguageServer server([](const Json&) {}, [](const std::string&) {});
        server.handle(initializeOnBig());
        for (int f = 0; f < 1000; ++f) {
            const std::string uri =
                QUrl::fromLocalFile(b.dir.filePath(QStringLiteral("m%1.bas").arg(f))).toString().toStdString();
            server.handle(didOpen(uri, text));
        }
        // Read while the server is still in scope and holds its documents.
        state.counters["resident_KiB"] = static_cast<double>(bench::residentKiB() - before);
        state.counters["text_KiB"] = static_cast<double>(1000 * text.size() / 1024);
    }
}
// A single iteration, since a second could reuse memory the first had freed and show less growth.
BENCHMARK(BM_Lsp_ThousandOpenFiles)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (!bench::initialise(&argc, argv)) {
        return 1;
    }
    // Each pair sets a benchmark against its floor, and both share the plain check. The open-files
    // benchmark has no pair because its result is its memory counters.
    bench::RatioReporter reporter(
        {{"BM_Lsp_DiagnosticsAfterChange", "BM_Lsp_CheckFloor"}, {"BM_Lsp_InsertHandlerAction", "BM_Lsp_CheckFloor"}},
        "aim: diagnostics within 1.5x of the check and under 50 ms");
    return bench::runAll(reporter);
}
