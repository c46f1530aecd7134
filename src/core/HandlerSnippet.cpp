/*
 * Writes the Visual Basic text of an error handler from a record and maps between procedure kinds,
 * exit choices and exit statements. BuildHandlerSnippet first refuses texts with control
 * characters, then puts the lines together, quoting the message and title and taking the last line
 * from exitStatementOfChoice. exitChoiceForKind supplies the choice that fits a kind of procedure.
 */
#include "core/HandlerSnippet.h"

#include "platform/Failure.h"
#include "platform/Variant.h"
#include "store/NameRules.h"

#include <algorithm>
#include <utility>

namespace tw {

namespace {

// A quotation mark inside a string literal of the language is written twice.
QString quotedLiteral(const QString& text) {
    // Character 34 is the quotation mark. The text say "hi" becomes "say ""hi""", the outer pair
    // being added after the inner marks are doubled.
    const QChar quote(34);
    QString literal = text;
    literal.replace(quote, QStringLiteral("\"\""));
    return quote + literal + quote;
}

/// A text that would end or split a line of the handler would put code of its own into the module.
void refuseControlCharacters(const CustErrRecord& r) {
    // The statement and the label go into the handler as bare code, the other two inside literals;
    // a line break would do harm in either place. The first text at fault is the one named in the
    // error.
    const std::pair<const char*, const QString*> texts[] = {{"error statement", &r.CustErrStmt},
                                                            {"error handler label", &r.CustErrHandler},
                                                            {"message", &r.CustErrMB1},
                                                            {"title", &r.CustErrMB3}};
    for (const auto& [what, text] : texts) {
        if (std::any_of(text->cbegin(), text->cend(), isRefusedInName)) {
            throw RuntimeError(errc::InvalidProcedureCall,
                               QStringLiteral("The %1 \"%2\" holds a line break or another control character; no "
                                              "handler is made of it.")
                                   .arg(QLatin1String(what), escapedName(*text)));
        }
    }
}

} // namespace

QString BuildHandlerSnippet(const CustErrRecord& r) {
    refuseControlCharacters(r);
    const QChar cr(13);
    QString s;
    s += r.CustErrStmt;
    s += cr;
    // The second CR leaves an empty line between the error statement and the label, which is one
    // of the handler's five lines.
    s += cr;
    s += r.CustErrHandler;
    s += cr;
    s += QChar(9);
    s += QStringLiteral("MsgBox ");
    s += quotedLiteral(r.CustErrMB1);
    if (r.CustErrEDS == 1) {
        // The space after Error$ stays before the comma, so the line reads MsgBox "text" & Error$
        // , 48,"title" for a style of 48.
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
    // A prefix test, so that Property Get, Property Let and Property Set are all met by one
    // comparison.
    if (kind.startsWith(QLatin1String("Property"), Qt::CaseInsensitive)) {
        return kExitPropertyChoice;
    }
    return kExitFunctionChoice;
}

} // namespace tw
