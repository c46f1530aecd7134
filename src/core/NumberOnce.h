#pragma once

#include "platform/Engine.h"
#include "platform/Variant.h"

#include <functional>

namespace tw {

/// Stores, by store(), a row that an edit gives number in project (before: the number it held, null
/// for a new row). When the number changes, the row is stored under the project's lock and refused
/// with EngineError, nothing stored, when another row of the project holds that number already.
/// A value that is no whole number is left to the store to refuse.
void storeHoldingNumberOnce(engine::Database& db, const Variant& project, const Variant& number, const Variant& before,
                            const std::function<void()>& store);

} // namespace tw
