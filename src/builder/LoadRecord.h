#pragma once

#include "builder/HandlerContext.h"

#include <cstdint>

namespace tw {

/// A grid row's number dropped on txtCustErrNum: the box shows it, and when the project box is
/// filled the row of that project and number is loaded.
void DropOnErrNum(HandlerContext& ctx, std::int16_t draggedErrNum);

/// Loads the row of the record's (Project, CustErrNum) into the record and every box and option of
/// the window. A failure is reported under 32762 and ends it; what was filled before stays.
void LoadErrorRecord(HandlerContext& ctx);

} // namespace tw
