/*
 * The test in isRefusedInName is behind both the check and the escaping, so a name that
 * nameRefusal turns down shows each offending character as an escape in the message.
 */
#include "store/NameRules.h"

#include <algorithm>

namespace tw {

bool isRefusedInName(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

void appendEscapedChar(QString& shown, QChar c, bool asCode) {
    if (c == QLatin1Char('\r')) {
        shown += QStringLiteral("\\r");
    } else if (c == QLatin1Char('\n')) {
        shown += QStringLiteral("\\n");
    } else if (c == QLatin1Char('\t')) {
        shown += QStringLiteral("\\t");
    } else if (c == QLatin1Char('\\')) {
        shown += QStringLiteral("\\\\");
    } else if (asCode) {
        shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    } else {
        shown += c;
    }
}

QString escapedName(const QString& name) {
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        appendEscapedChar(shown, c, isRefusedInName(c));
    }
    return shown;
}

bool isAllowedName(const QString& name) {
    // The empty name passes, as it holds no refused character.
    return std::none_of(name.cbegin(), name.cend(), isRefusedInName);
}

QString refusedNameMessage(const QString& what, const QString& shownName) {
    // Both values go in at once, so a "%1" within a name stays as it is.
    return QStringLiteral("The %1 name \"%2\" holds a line break or another control character; a name must be one "
                          "line of printable characters.")
        .arg(what, shownName);
}

std::optional<QString> nameRefusal(const QString& what, const QString& name) {
    if (isAllowedName(name)) {
        return std::nullopt;
    }
    return refusedNameMessage(what, escapedName(name));
}

} // namespace tw
