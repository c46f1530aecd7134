#include "builder/HandlerText.h"

#include "builder/HandlerSnippet.h"
#include "core/ProjectTemplate.h"
#include "platform/Variant.h"

namespace tw {

namespace {

// The window's exit options: 1 Exit Function, 2 Exit Sub, any other Resume Next.
HandlerFacts recordFacts(const CustErrRecord& r) {
    HandlerFacts f;
    f.number = r.CustErrNum.toInteger();
    f.procedure = r.CustFunctionName;
    f.project = r.Project.isNull() ? QString() : r.Project.toText();
    f.kind = r.CustErrEF == 2 ? QStringLiteral("Sub") : QStringLiteral("Function");
    f.exit = r.CustErrEF == 1   ? QStringLiteral("Exit Function")
             : r.CustErrEF == 2 ? QStringLiteral("Exit Sub")
                                : QStringLiteral("Resume Next");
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
