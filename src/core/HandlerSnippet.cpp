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
    const std::string_view exit = exitStatementOfChoice(r.CustErrEF);
    s += QLatin1String(exit.data(), static_cast<qsizetype>(exit.size()));
    return s;
}

std::string_view exitStatementOfChoice(std::int64_t CustErrEF) {
    switch (CustErrEF) {
    case kExitFunctionChoice:
        return "Exit Function";
    case kExitSubChoice:
        return "Exit Sub";
    case kExitPropertyChoice:
        return "Exit Property";
    default:
        return "Resume Next";
    }
}

std::int32_t exitChoiceForKind(const QString& kind) {
    if (kind.compare(QLatin1String("Sub"), Qt::CaseInsensitive) == 0) {
        return kExitSubChoice;
    }
    if (kind.startsWith(QLatin1String("Property"), Qt::CaseInsensitive)) {
        return kExitPropertyChoice;
    }
    return kExitFunctionChoice;
}

} // namespace tw
