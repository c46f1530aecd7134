/*
 * Applies a sorted list of line edits by building a new list: the untouched lines before an edit,
 * then its new lines in place of its old ones. The input is never altered, so a throw at a later
 * edit leaves the caller's text whole.
 */
#include "vbsource/TextEdit.h"

#include "platform/Failure.h"

namespace tw::vbsource {

QStringList applyTextEdits(const QStringList& lines, const std::vector<TextEdit>& edits) {
    QStringList out;
    qsizetype added = 0;
    for (const TextEdit& e : edits) {
        added += e.newLines.size() - e.oldLines.size();
    }
    out.reserve(lines.size() + std::max<qsizetype>(0, added));
    qsizetype next = 0; // the first line of the text not yet copied
    for (const TextEdit& e : edits) {
        // next stands just behind the previous edit's old lines, so the first test catches both
        // overlap and wrong order. Insertions at the same line pass and keep their order. The
        // bounds must hold before lines.at is used below.
        if (e.line < next || e.line + e.oldLines.size() > lines.size()) {
            throw Failure(QStringLiteral("A change to line %1 lies outside the text or overlaps another; nothing "
                                         "was changed.")
                              .arg(e.line + 1));
        }
        for (qsizetype i = 0; i < e.oldLines.size(); ++i) {
            if (lines.at(e.line + i) != e.oldLines.at(i)) {
                throw Failure(QStringLiteral("Line %1 is no longer the line the change was made for; nothing was "
                                             "changed.")
                                  .arg(e.line + i + 1));
            }
        }
        for (; next < e.line; ++next) {
            out << lines.at(next);
        }
        out << e.newLines;
        next += e.oldLines.size();
    }
    for (; next < lines.size(); ++next) {
        out << lines.at(next);
    }
    return out;
}

} // namespace tw::vbsource
