#pragma once

#include <QString>

// How a line of a module is read for its indentation and its code.
namespace tw::vbsource {

/// The spaces and tabs a line begins with.
QString leadingBlanks(const QString& line);

/// The code of a line without its comment; enough to recognise a lone exit statement.
QString codeOf(const QString& line);

} // namespace tw::vbsource
