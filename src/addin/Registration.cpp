/*
 * Registers the add-in class under its ProgID; both callbacks capture the shared module, which
 * keeps it alive with them.
 */
#include "addin/Registration.h"

#include "addin/ErrLogEvents.h"
#include "addin/Main.h"

namespace tw {

void registerTrapwise(ClassRegistry& registry, std::shared_ptr<AddinModule> module) {
    registry.add(AddInClass{
        kProgId,
        [module] { Main(module->boxes); },
        [module]() -> std::shared_ptr<vbext::AddIn> { return std::make_shared<ErrLogEvents>(module); },
    });
}

} // namespace tw
