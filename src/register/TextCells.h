#pragma once

#include <QString>

#include <string>
#include <string_view>

// How one stored value is written into each output format. Values are UTF-8 as the store gives them;
// a text another program stored with bytes that are no UTF-8 is written with U+FFFD for each such
// byte, so that every output stays valid in its format.
namespace tw::reg {

/// text itself when it is valid UTF-8; else a copy made in scratch with U+FFFD for each byte that
/// begins no valid sequence.
std::string_view validUtf8(std::string_view text, std::string& scratch);

/// Control characters as escapes (\r, \n, \t, \\, \uXXXX), so that no stored text can move the
/// cursor, break a line or drive the terminal.
QString printable(const QString& text);
/// The same for UTF-8; bytes that need no escape are copied as they are.
void appendPrintable(std::string& out, std::string_view utf8);

/// The text padded or cut to width characters; a cut text ends in an ellipsis. Right-aligned
/// when asked.
void appendFitted(std::string& out, std::string_view printableUtf8, int width, bool rightAligned = false);

/// A tab-separated field: tab, line breaks and backslash as \t, \n, \r, \\.
void appendTsv(std::string& out, std::string_view utf8);
/// An RFC 4180 field: quoted when it holds a comma, a quotation mark or a line break, quotes doubled.
void appendCsv(std::string& out, std::string_view utf8);
/// appendCsv of a text that a spreadsheet must not run: one beginning with =, +, -, @, tab or CR
/// gets a leading ' so that it is read as text.
void appendCsvNeutralised(std::string& out, std::string_view utf8);
/// A JSON string literal with its quotation marks.
void appendJson(std::string& out, std::string_view utf8);
/// Text for HTML element content and quoted attributes: & < > " ' escaped.
void appendHtml(std::string& out, std::string_view utf8);
/// A Markdown table cell: | and \ escaped, line breaks as <br>, HTML characters escaped.
void appendMarkdown(std::string& out, std::string_view utf8);

} // namespace tw::reg
