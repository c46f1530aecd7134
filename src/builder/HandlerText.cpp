/*
 * Turns a record into handler text, through the project's stored template when shapeOf finds one
 * and through BuildHandlerSnippet otherwise. Both public functions make that choice the same way
 * and fill the template from recordFacts, so for one record and store state they give the same
 * text.
 */
#include "builder/HandlerText.h"

#include "core/HandlerSnippet.h"
#include "core/ProjectTemplate.h"
#include "platform/Variant.h"

namespace tw {

namespace {

// The kind follows the exit option: Exit Sub leaves a Sub, Exit Property a Property, the others a
// Function.
HandlerFacts recordFacts(const CustErrRecord& r) {
    HandlerFacts f;
    f.number = r.CustErrNum.toInteger();
    f.procedure = r.CustFunctionName;
    f.project = r.Project.isNull() ? QString() : r.Project.toText();
    f.kind = r.CustErrEF == kExitSubChoice        ? QStringLiteral("Sub")
             : r.CustErrEF == kExitPropertyChoice ? QStringLiteral("Property")
                                                  : QStringLiteral("Function");
    // The length is passed along because a string_view need not end in a null character.
    const std::string_view exit = exitStatementOfChoice(r.CustErrEF);
    f.exit = QString::fromLatin1(exit.data(), static_cast<qsizetype>(exit.size()));
    f.message = r.CustErrMB1;
    f.title = r.CustErrMB3;
    f.style = r.CustErrMB2;
    return f;
}

std::optional<HandlerTemplate> shapeOf(std::optional<engine::Database>& db, const CustErrRecord& record) {
    // A missing or closed database counts as having no template, so the callers fall back to the
    // built-in snippet.
    if (!db || !db->isOpen()) {
        return std::nullopt;
    }
    return projectTemplate(*db, record.Project.isNull() ? QString() : record.Project.toText());
}

} // namespace

QString handlerText(std::optional<engine::Database>& db, const CustErrRecord& record) {
    if (const auto shape = shapeOf(db, record)) {
        return shape->pasteText(recordFacts(record));
    }
    return BuildHandlerSnippet(record);
}

vbext::CopiedHandler copiedHandler(std::optional<engine::Database>& db, const CustErrRecord& record,
                                   const QString& kind) {
    vbext::CopiedHandler copied{record.CustFunctionName, {}, kind, std::nullopt};
    const auto shape = shapeOf(db, record);
    if (!shape) {
        copied.text = BuildHandlerSnippet(record);
        return copied;
    }
    const HandlerFacts f = recordFacts(record);
    copied.text = shape->pasteText(f);
    // f.kind follows the exit option and can differ from the caller's kind: an option other than
    // Exit Sub or Exit Property gives Function here even when kind is Sub.
    copied.shape =
        vbext::CopiedTemplate{shape->text(), f.number, f.project, f.kind, f.exit, f.message, f.title, f.style};
    return copied;
}

} // namespace tw
