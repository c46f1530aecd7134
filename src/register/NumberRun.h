#pragma once

#include "core/SourceWriteSet.h"
#include "register/CommandLine.h"
#include "register/Output.h"
#include "store/StoreLocation.h"

namespace tw::reg {

/// runNumber with step called before each change it makes to a source file or journal, so that
/// a test can end the run at any of them.
int runNumberWithSteps(const CommandLine& line, const StoreLocation& store, Output& out, Output& err,
                       const FileStep& step);

} // namespace tw::reg
