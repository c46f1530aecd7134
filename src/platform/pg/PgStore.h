#pragma once

#include "platform/Driver.h"

#include <QString>

#include <memory>

namespace tw::engine::pg {

/// Opens the store on the server an address names: its two tables with the program's fields, and
/// the key column each row is known by. A store made before tables had the key gains it here.
/// Fails with EngineError naming the address without its password.
std::shared_ptr<Connection> connectServerStore(const QString& address);

} // namespace tw::engine::pg
