#pragma once

#include <QString>

#include <optional>

// What a project or procedure name may hold. A name is written into code (the title literal of a
// handler, a procedure's own line) and into the store's rows, so a character that ends or splits a
// line of code there would let the name carry code of its own.
namespace tw {

/// True for a character no name may hold: a control character (CR, LF, tab, NUL and the others of
/// Unicode's Cc) or a line or paragraph separator.
bool isRefusedInName(QChar c);

/// c appended to shown: CR, LF, tab and backslash as \r, \n, \t and \\, any other c as \uXXXX when
/// asCode, else as it is.
void appendEscapedChar(QString& shown, QChar c, bool asCode);

/// The name with each refused character as an escape (\r, \n, \t, \uXXXX) and backslashes doubled,
/// so that it can be shown on one line.
QString escapedName(const QString& name);

/// True when name holds no refused character.
bool isAllowedName(const QString& name);

/// The sentence that refuses a name, what it is ("project", "procedure") and the name as it is to
/// be shown (a caller that escapes the whole sentence itself passes it as it is).
QString refusedNameMessage(const QString& what, const QString& shownName);

/// Why name cannot be stored or written into code, as a sentence naming what it is ("project",
/// "procedure") and showing it escaped; nullopt when it can.
std::optional<QString> nameRefusal(const QString& what, const QString& name);

} // namespace tw
