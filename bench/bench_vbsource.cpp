// Reading a module of 10,000 procedures, each with a continued header, comments, strings and a
// full handler, as a large real module holds them.
#include "vbsource/ModuleReader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds the source text in memory: odd indexes give a Public Function, even ones a Private Sub,
// and each later parity test must agree with the header's or the procedure would close with the
// wrong keyword.
std::string largeModule(int procedures) {
    std::string text = "Attribute VB_Name = \"modLarge\"\r\nOption Explicit\r\n";
    for (int i = 0; i < procedures; ++i) {
        // Counts down from 32767, so 10000 procedures end at 22768 with no number repeated; a
        // repeat would first come at index 30000.
        const std::string n = std::to_string(32767 - i % 30000);
        const std::string name = "Procedure" + std::to_string(i);
        text += (i % 2 ? "Public Function " : "Private Sub ") + name + "(ByVal a As Long, _\r\n";
        text += "    ByVal b As String)\r\n";
        text += "    On Error GoTo err_" + n + "\r\n";
        // The procedure keywords in this comment and in the next line's string, with its doubled
        // quotes, are text and must not open or close a procedure.
        text += "    ' End Sub in a comment\r\n";
        text += "    b = \"Sub \"\"quoted\"\" End Sub\": a = a + 1\r\n";
        text += "    If a > 1 Then\r\n        a = 0\r\n    End If\r\n";
        text += std::string(i % 2 ? "    Exit Function\r\n" : "    Exit Sub\r\n");
        text += "err_" + n + ":\r\n";
        text += "\tMsgBox \"Refer to Error number " + n + " \" & Error$ , 0,\"Large\"\r\n";
        text += std::string(i % 2 ? "Exit Function\r\nEnd Function\r\n\r\n" : "Exit Sub\r\nEnd Sub\r\n\r\n");
    }
    return text;
}

void BM_ReadModule10000Procedures(benchmark::State& state) {
    // Built once outside the loop, so only the reading is timed.
    const std::string text = largeModule(10000);
    for (auto _ : state) {
        const tw::vbsource::Module m = tw::vbsource::readModule(text);
        // A misread module fails the run instead of reporting a time; SkipWithError does not leave
        // the loop itself, hence the break.
        if (m.procedures.size() != 10000) {
            state.SkipWithError("wrong procedure count");
            break;
        }
        benchmark::DoNotOptimize(m.procedures.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadModule10000Procedures)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
