// Reads arbitrary bytes as a module. Whatever the text, the reader ends without a crash, reads the
// same text the same way twice, and every line it names lies inside the text and inside its
// procedure. A broken property aborts.
#include "vbsource/ModuleReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// Aborting rather than returning a code makes a broken property end the run like a crash; noreturn
// lets callers go on as if the property held.
[[noreturn]] void broken(const char* property, const std::string& procedure) {
    std::fprintf(stderr, "property broken: %s (procedure '%s')\n", property, procedure.c_str());
    std::abort();
}

// The counts are compared first, so the loop can index b with a's positions.
bool sameProcedures(const tw::vbsource::Module& a, const tw::vbsource::Module& b) {
    if (a.procedures.size() != b.procedures.size() || a.name != b.name || a.kind != b.kind ||
        a.codeLine != b.codeLine) {
        return false;
    }
    for (std::size_t i = 0; i < a.procedures.size(); ++i) {
        const auto& p = a.procedures[i];
        const auto& q = b.procedures[i];
        if (p.name != q.name || p.kind != q.kind || p.headerLine != q.headerLine || p.endLine != q.endLine ||
            p.errorGoTos != q.errorGoTos || p.errorLabels != q.errorLabels || p.errorMessages != q.errorMessages ||
            p.hasOnError != q.hasOnError) {
            return false;
        }
    }
    return true;
}

// numbers and lines run in parallel: lines[i] is the line where numbers[i] was found.
void checkLines(const std::vector<int>& numbers, const std::vector<int>& lines, const tw::vbsource::Procedure& p,
                int lineCount) {
    if (numbers.size() != lines.size()) {
        broken("each handler number has its line", p.name);
    }
    // Without an End line (endLine is -1) a handler piece may lie anywhere up to the last line of
    // the text: with 10 lines, last is 9.
    const int last = p.endLine >= 0 ? p.endLine : lineCount - 1;
    for (const int line : lines) {
        if (line < p.headerLine || line > last) {
            broken("a handler piece lies inside its procedure", p.name);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tw::vbsource::Module module = tw::vbsource::readModule(text);
    const int lineCount = static_cast<int>(tw::vbsource::splitLines(text).size());
    // codeLine may equal lineCount, which is one past the last line index, so a text with no code
    // after its heading passes.
    if (module.codeLine < 0 || module.codeLine > lineCount) {
        broken("the code begins inside the text", module.name);
    }
    int previousEnd = -1;
    for (const tw::vbsource::Procedure& p : module.procedures) {
        if (p.headerLine < 0 || p.headerLine > p.headerLastLine || p.headerLastLine >= lineCount) {
            broken("the header lies inside the text", p.name);
        }
        if (p.endLine != -1 && (p.endLine < p.headerLastLine || p.endLine >= lineCount)) {
            broken("the End line follows the header", p.name);
        }
        if (p.headerLine <= previousEnd) {
            broken("procedures do not overlap", p.name);
        }
        // A procedure whose End never comes (another header or the end of the text first) owns
        // no lines beyond its header.
        previousEnd = p.endLine >= 0 ? p.endLine : p.headerLastLine;
        checkLines(p.errorGoTos, p.errorGoToLines, p, lineCount);
        checkLines(p.errorLabels, p.errorLabelLines, p, lineCount);
        checkLines(p.errorMessages, p.errorMessageLines, p, lineCount);
        if (!p.errorGoTos.empty() && !p.hasOnError) {
            broken("an On Error GoTo counts as an On Error statement", p.name);
        }
        // The addresses are compared, so the lookup must return this very element of
        // module.procedures and not merely an equal one. Procedures without an End line are left
        // out.
        if (p.endLine >= 0 && tw::vbsource::procedureAtLine(module, p.headerLine) != &p) {
            broken("the procedure at its header line is itself", p.name);
        }
    }
    if (!sameProcedures(module, tw::vbsource::readModule(text))) {
        broken("the same text reads the same twice", module.name);
    }
    return 0;
}
