#pragma once

#include "store/StoreLocation.h"

namespace tw {

struct CopiedRows {
    long customErrors = 0;
    long vbErrors = 0;
    long templates = 0;
};

/// Copies every row of both tables, and the handler templates, from one store to another, a file or a server either
/// way, in one transaction on the target, so the target holds all of them or none. The target must hold both tables and
/// no row; the source is only read. Fails with EngineError, writing nothing.
CopiedRows copyStore(const StoreLocation& from, const StoreLocation& to);

} // namespace tw
