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
    const std::string_view exit = exitStatementOfChoice(r.CustErrEF);
    f.exit = QString::fromLatin1(exit.data(), static_cast<qsizetype>(exit.size()));
    f.message = r.CustErrMB1;
    f.title = r.CustErrMB3;
    f.style = r.CustErrMB2;
    return f;
}

} // namespace

QString handlerText(std::optional<engine::Database>& db, const CustErrRecord& record) {
    if (db && db->isOpen()) {
        const QString project = record.Project.isNull() ? QString() : record.Project.toText();
        if (const auto shape = projectTemplate(*db, project)) {
            return shape->pasteText(recordFacts(record));
        }
    }
    return BuildHandlerSnippet(record);
}

} // namespace tw
