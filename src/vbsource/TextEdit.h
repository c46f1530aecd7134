#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tw::vbsource {

/// One change to a text's lines: oldLines, standing from line on, become newLines. With no old
/// lines, the new ones go in before line (line == the number of lines appends them). Every front
/// end that changes source (the editor, the store tool, the language server) applies these.
struct TextEdit {
    int line = 0;
    QStringList oldLines;
    QStringList newLines;
};

/// The lines after the edits, applied in one pass. The edits are sorted by line and none reaches
/// into another's old lines. Fails with a Failure when an edit lies outside the text or its old
/// lines are not the text's own (the text changed since the edits were planned).
QStringList applyTextEdits(const QStringList& lines, const std::vector<TextEdit>& edits);

} // namespace tw::vbsource
