#pragma once

#include <QString>

namespace tw {

/// Creates a new store at path holding both tables, empty. Fails with EngineError, writing
/// nothing, when a file exists there already.
void createStore(const QString& path);

} // namespace tw
