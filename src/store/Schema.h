#pragma once

#include <QString>

namespace tw {

/// Creates a new store at path holding both tables, empty. Fails with EngineError, writing
/// nothing, when a file exists there already.
void createStore(const QString& path);

/// A statement of either schema with its marker "@ErrorNumbers@" replaced by the check of the error
/// number range, so that both engines' tables hold the range the program hands out.
QString withErrorNumberRange(const char* statement);

} // namespace tw
