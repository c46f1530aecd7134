#pragma once

#include "platform/ObjectModel.h"

namespace tw {

class FrmMainView;

/// Puts the procedure under the environment's caret into the procedure box and the open project's
/// name into the project box, each selected so that typing replaces it. A box the environment has
/// nothing for is left as it is; without an environment nothing changes. Returns the procedure
/// put into the box.
std::optional<vbext::CodeProcedure> prefillFromHost(FrmMainView& view, const vbext::Application* host);

} // namespace tw
