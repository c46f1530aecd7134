/*
 * Works out which procedures of a module get an error handler, and with which number, table row
 * and text edits, before anything is written. bareProcedures sorts the procedures, and those it
 * lists for numbering are what planModuleHandlers takes. That function hands out numbers in order
 * and builds each handler from a template or, without one, from the fixed snippet. Both results
 * hold pointers to the module's procedures, so the module must outlive them and its procedure list
 * must not change meanwhile.
 */
#include "core/HandlerPlan.h"

#include "core/HandlerSnippet.h"
#include "core/Numbering.h"
#include "core/TemplateInsertion.h"
#include "platform/Failure.h"
#include "vbsource/HandlerInsertion.h"
#include "vbsource/Windows1252.h"

namespace tw {

namespace {

QString keyword(vbsource::ProcedureKind kind) {
    const std::string_view word = vbsource::keywordOf(kind);
    return QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
}

/// A new handler's record as the window fills it, with the exit statement the procedure's kind needs.
CustErrRecord procedureRecord(const QString& project, const QString& name, std::int64_t number,
                              vbsource::ProcedureKind kind) {
    // The exit choice is set after the record is filled, so the procedure's kind decides it
    // whatever numberedRecord put there.
    CustErrRecord record = numberedRecord(project, name, number);
    record.CustErrEF = exitChoiceForKind(keyword(kind));
    return record;
}

} // namespace

BareProcedures bareProcedures(const vbsource::Module& module, const QStringList& lines,
                              const std::function<bool(const QString&)>& skip) {
    BareProcedures bare;
    for (const vbsource::Procedure& p : module.procedures) {
        // The order of the tests decides what the user hears: handling of its own and the skip
        // patterns come before the refusal test, so a procedure left out by either is not
        // reported.
        if (p.hasOnError) {
            continue;
        }
        const QString name = vbsource::decodeWindows1252(p.name);
        if (skip && skip(name)) {
            continue;
        }
        // The handler is planned once, when it has its number; whether the procedure can take
        // one does not depend on the handler, whose exit is chosen by the procedure's kind.
        if (const auto refusal = vbsource::procedureRefusal(lines, p)) {
            bare.skipped.push_back({p.headerLine, refusal->message});
            continue;
        }
        bare.toNumber.push_back(&p);
    }
    return bare;
}

ModulePlan planModuleHandlers(const QStringList& lines, const std::vector<const vbsource::Procedure*>& procedures,
                              const QString& project, const QString& file, std::optional<std::int64_t>& next,
                              const HandlerTemplate* shape, const QString& module) {
    ModulePlan plan;
    for (const vbsource::Procedure* p : procedures) {
        // Tested before a number is taken, not after, so a module that uses up exactly the last
        // number still succeeds and leaves next empty.
        if (!next) {
            throw Failure(noNumberLeftMessage(Variant(project)));
        }
        const std::int64_t number = *next;
        // This is the caller's variable. When a later procedure fails, next has already moved past
        // the numbers given so far although no plan is returned.
        next = numberBelow(Variant(number));
        const QString name = vbsource::decodeWindows1252(p->name);
        CustErrRecord record = procedureRecord(project, name, number, p->kind);
        if (shape != nullptr) {
            try {
                for (vbsource::TextEdit& edit :
                     planTemplateHandler(lines, *p, *shape, procedureFacts(p->kind, name, module, project, number))) {
                    plan.edits.push_back(std::move(edit));
                }
            } catch (const Failure& f) {
                throw Failure(QStringLiteral("%1:%2: %3").arg(file).arg(p->headerLine + 1).arg(f.text()));
            }
            plan.handlers.push_back({p, name, number, std::move(record)});
            continue;
        }
        auto placed = vbsource::planHandler(lines, *p, BuildHandlerSnippet(record));
        // One refusal gives up the plan for the whole module, since the exception discards the
        // edits collected so far.
        if (const auto* refusal = std::get_if<vbsource::Refusal>(&placed)) {
            throw Failure(QStringLiteral("%1:%2: %3").arg(file).arg(p->headerLine + 1).arg(refusal->message));
        }
        for (vbsource::TextEdit& edit : std::get<std::vector<vbsource::TextEdit>>(placed)) {
            plan.edits.push_back(std::move(edit));
        }
        plan.handlers.push_back({p, name, number, std::move(record)});
    }
    return plan;
}

} // namespace tw
