#pragma once

#include "builder/HandlerContext.h"

namespace tw {

/// Gives the record's project its next number (one below its lowest, 32767 when it has none),
/// fills the window and the record with a new handler's defaults, puts the handler text on the
/// clipboard and lists the project's rows. Every step runs; a failing one is reported under 32761.
void StartNewHandler(HandlerContext& ctx);

} // namespace tw
