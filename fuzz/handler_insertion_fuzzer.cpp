// Puts a handler into the first procedure of arbitrary text that can take one, as the number
// command does, and reads the result back. The re-read finds the handler (its On Error GoTo, label
// and message) inside the same procedure, and every line that was there is still there, in order,
// byte for byte. A refusal is a good outcome; a broken property aborts.
#include "platform/Failure.h"
#include "register/SourceEdit.h"
#include "vbsource/HandlerInsertion.h"
#include "vbsource/ModuleReader.h"
#include "vbsource/Windows1252.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using namespace tw;

constexpr int kNumber = 32767;

[[noreturn]] void broken(const char* property, const std::string& procedure) {
    std::fprintf(stderr, "property broken: %s (procedure '%s')\n", property, procedure.c_str());
    std::abort();
}

/// The handler text as the add-in builds it: lines split by CR alone.
QString handlerText(vbsource::ProcedureKind kind) {
    return QStringLiteral("On Error GoTo err_32767\r\rerr_32767:\r\tMsgBox \"Refer to Error number 32767 \" & "
                          "Error$ , 0,\"Fuzz\"\r%1")
        .arg(kind == vbsource::ProcedureKind::Sub ? QStringLiteral("Exit Sub") : QStringLiteral("Exit Function"));
}

bool holds(const std::vector<int>& numbers) {
    return std::find(numbers.begin(), numbers.end(), kNumber) != numbers.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const vbsource::Module before = vbsource::readModule(std::string_view(bytes.constData(), size));
    const auto chosen = std::find_if(before.procedures.begin(), before.procedures.end(), [](const auto& p) {
        return (p.kind == vbsource::ProcedureKind::Sub || p.kind == vbsource::ProcedureKind::Function) &&
               !p.hasOnError && !p.skipped && p.endLine > p.headerLastLine;
    });
    if (chosen == before.procedures.end()) {
        return 0;
    }
    const vbsource::Procedure& p = *chosen;

    reg::SourceEdit edit(bytes);
    QStringList lines;
    for (const std::string_view l : edit.lines()) {
        lines << vbsource::decodeWindows1252(l);
    }
    const auto plan = vbsource::planHandler(lines, p, handlerText(p.kind));
    const auto* edits = std::get_if<std::vector<vbsource::TextEdit>>(&plan);
    if (edits == nullptr) {
        return 0;
    }
    try {
        edit.apply(*edits, QStringLiteral("fuzz.bas"));
    } catch (const Failure&) {
        return 0; // a text the code page cannot hold is refused by the command
    }
    const QByteArray result = edit.result();

    // Every line no edit takes out is still there, in order, byte for byte, and only the edits'
    // lines are added.
    std::vector<bool> replaced(edit.lines().size(), false);
    long added = 0;
    for (const vbsource::TextEdit& e : *edits) {
        if (e.line < p.headerLine || e.line > p.endLine + 1) {
            broken("the edits stay inside the procedure", p.name);
        }
        for (int i = 0; i < e.oldLines.size(); ++i) {
            replaced[static_cast<std::size_t>(e.line + i)] = true;
        }
        added += e.newLines.size() - e.oldLines.size();
    }
    const std::vector<std::string_view>& old = edit.lines();
    const reg::SourceEdit reread(result);
    const std::vector<std::string_view>& now = reread.lines();
    if (static_cast<long>(now.size()) != static_cast<long>(old.size()) + added) {
        broken("only the handler's lines are added", p.name);
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (replaced[i]) {
            continue;
        }
        while (at < now.size() && now[at] != old[i]) {
            ++at;
        }
        if (at == now.size()) {
            broken("every untouched line is kept byte for byte", p.name);
        }
        ++at;
    }

    const vbsource::Module after = vbsource::readModule(std::string_view(result.constData(), result.size()));
    const vbsource::Procedure* q = vbsource::procedureAtLine(after, p.headerLine);
    if (q == nullptr || q->name != p.name || q->kind != p.kind || q->headerLine != p.headerLine) {
        broken("the re-read finds the same procedure", p.name);
    }
    if (q->endLine != p.endLine + static_cast<int>(added)) {
        broken("the procedure still ends at its own End line", p.name);
    }
    if (!q->hasOnError || !holds(q->errorGoTos) || !holds(q->errorLabels) || !holds(q->errorMessages)) {
        broken("the re-read finds the handler inside the procedure", p.name);
    }
    return 0;
}
