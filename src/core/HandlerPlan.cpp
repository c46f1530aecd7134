#include "core/HandlerPlan.h"

#include "core/HandlerSnippet.h"
#include "core/Numbering.h"
#include "platform/Failure.h"
#include "vbsource/HandlerInsertion.h"
#include "vbsource/Windows1252.h"

namespace tw {

namespace {

constexpr std::int32_t kExitFunction = 1;
constexpr std::int32_t kExitSub = 2;

QString keyword(vbsource::ProcedureKind kind) {
    const std::string_view word = vbsource::keywordOf(kind);
    return QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
}

} // namespace

BareProcedures bareProcedures(const vbsource::Module& module) {
    BareProcedures bare;
    for (const vbsource::Procedure& p : module.procedures) {
        if (p.hasOnError) {
            continue;
        }
        const QString name = vbsource::decodeWindows1252(p.name);
        if (p.kind != vbsource::ProcedureKind::Sub && p.kind != vbsource::ProcedureKind::Function) {
            bare.skipped.push_back({p.headerLine, name,
                                    QStringLiteral("is a %1; a handler ends in Exit Function, Exit Sub or Resume "
                                                   "Next, and none of them leaves it as it should")
                                        .arg(keyword(p.kind))});
            continue;
        }
        if (p.endLine < 0 || p.endLine == p.headerLastLine) {
            bare.skipped.push_back({p.headerLine, name, QStringLiteral("has no lines of its own for a handler")});
            continue;
        }
        bare.toNumber.push_back(&p);
    }
    return bare;
}

ModulePlan planModuleHandlers(const QStringList& lines, const std::vector<const vbsource::Procedure*>& procedures,
                              const QString& project, const QString& file, std::optional<std::int64_t>& next) {
    ModulePlan plan;
    for (const vbsource::Procedure* p : procedures) {
        if (!next) {
            throw Failure(noNumberLeftMessage(Variant(project)));
        }
        const std::int64_t number = *next;
        next = numberBelow(Variant(number));
        const QString name = vbsource::decodeWindows1252(p->name);
        CustErrRecord record = numberedRecord(project, name, number);
        record.CustErrEF = p->kind == vbsource::ProcedureKind::Sub ? kExitSub : kExitFunction;
        const auto placed = vbsource::planHandlerInsertion(lines, p->headerLine, BuildHandlerSnippet(record));
        if (const auto* refusal = std::get_if<vbsource::Refusal>(&placed)) {
            throw Failure(QStringLiteral("%1:%2: %3").arg(file).arg(p->headerLine + 1).arg(refusal->message));
        }
        const auto& insertion = std::get<vbsource::HandlerInsertion>(placed);
        plan.insertions.push_back({insertion.afterLine + 1, insertion.head});
        plan.insertions.push_back({insertion.beforeLine, insertion.tail});
        plan.handlers.push_back({p, name, number, std::move(record)});
    }
    return plan;
}

} // namespace tw
