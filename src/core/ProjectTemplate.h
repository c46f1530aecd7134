#pragma once

#include "core/HandlerTemplate.h"
#include "platform/Engine.h"

#include <QString>

#include <optional>

namespace tw {

/// The template a project's new handlers take (its own, else the store's), read and checked;
/// nothing when the store keeps none, and handlers are then the window's own. Fails with
/// EngineError when the store cannot be read, and with Failure when the kept text is no template
/// (written there by another program), saying where.
std::optional<HandlerTemplate> projectTemplate(engine::Database& db, const QString& project);

} // namespace tw
