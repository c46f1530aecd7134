#pragma once

#include "addin/AddinModule.h"
#include "platform/ClassRegistry.h"

#include <memory>

namespace tw {

/// Makes "Trapwise.ErrLogEvents" creatable: its start-up is Main, its objects share module.
void registerTrapwise(ClassRegistry& registry, std::shared_ptr<AddinModule> module);

} // namespace tw
