#include "core/HandlerSnippet.h"

#include "platform/Variant.h"

namespace tw {

namespace {

// A quotation mark inside a string literal of the language is written twice.
QString quotedLiteral(const QString& text) {
    const QChar quote(34);
    QString literal = text;
    literal.replace(quote, QStringLiteral("\"\""));
    return quote + literal + quote;
}

} // namespace

QString BuildHandlerSnippet(const CustErrRecord& r) {
    const QChar cr(13);
    QString s;
    s += r.CustErrStmt;
    s += cr;
    s += cr;
    s += r.CustErrHandler;
    s += cr;
    s += QChar(9);
    s += QStringLiteral("MsgBox ");
    s += quotedLiteral(r.CustErrMB1);
    if (r.CustErrEDS == 1) {
        s += QStringLiteral(" & Error$ ");
    }
    s += QStringLiteral(", ");
    s += decimalText(r.CustErrMB2);
    s += QLatin1Char(',');
    s += quotedLiteral(r.CustErrMB3);
    s += cr;
    s += r.CustErrEF == 1   ? QStringLiteral("Exit Function")
         : r.CustErrEF == 2 ? QStringLiteral("Exit Sub")
                            : QStringLiteral("Resume Next");
    return s;
}

} // namespace tw
