/*
 * Reads single lines by plain character scans; codeOf cuts at the first apostrophe, so a line that
 * is only a comment gives an empty string.
 */
#include "vbsource/CodeIndent.h"

namespace tw::vbsource {

QString leadingBlanks(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && (line.at(i) == QLatin1Char(' ') || line.at(i) == QLatin1Char('\t'))) {
        ++i;
    }
    return line.left(i);
}

QString codeOf(const QString& line) {
    const qsizetype quote = line.indexOf(QLatin1Char('\''));
    return (quote < 0 ? line : line.left(quote)).trimmed();
}

} // namespace tw::vbsource
