/*
 * Builds a record's built-in handler text by appending its pieces in order to one string, from the
 * statement down to the exit line.
 */
#include "builder/HandlerSnippet.h"

#include "platform/Variant.h"

namespace tw {

QString BuildHandlerSnippet(const CustErrRecord& r) {
    const QChar cr(13);
    const QChar quote(34);
    QString s;
    s += r.CustErrStmt;
    s += cr;
    s += cr;
    s += r.CustErrHandler;
    s += cr;
    s += QChar(9);
    s += QStringLiteral("MsgBox ");
    s += quote;
    s += r.CustErrMB1;
    s += quote;
    // The message's quotation mark is already closed here, so Error$ is joined on as code outside
    // the literal.
    if (r.CustErrEDS == 1) {
        s += QStringLiteral(" & Error$ ");
    }
    s += QStringLiteral(", ");
    s += decimalText(r.CustErrMB2);
    s += QLatin1Char(',');
    s += quote;
    s += r.CustErrMB3;
    s += quote;
    s += cr;
    s += r.CustErrEF == 1   ? QStringLiteral("Exit Function")
         : r.CustErrEF == 2 ? QStringLiteral("Exit Sub")
                            : QStringLiteral("Resume Next");
    return s;
}

} // namespace tw
