#pragma once

#include "platform/Engine.h"

#include <string>
#include <string_view>

// The register's fields as a reader sees them: a name in words for each column, and the choices
// a number stands for as words. Scripts read the stored names and numbers instead.
namespace tw::reg {

/// The column name in words for a position of registerFields(), such as "Default button".
std::string_view fieldCaption(int column);

/// Whether a column holds a number a reader sorts as a number (the error number, the style value).
bool isNumericColumn(int column);

/// The value of a cell as a reader reads it: a choice as its words ("Yes, No", "Exclamation",
/// "Exit Sub"), any other value as it is stored; a stored number that stands for no choice is
/// written as the number. Null is empty.
void appendCellWords(std::string& out, const engine::Cursor& rows, int column);

} // namespace tw::reg
