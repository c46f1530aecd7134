#pragma once

#include "platform/Failure.h"
#include "store/StoreLocation.h"

namespace tw {

/// A copy that would mix registers: into a store that holds rows, or into the store itself.
class CopyRefused : public Failure {
public:
    explicit CopyRefused(const QString& text) : Failure(text) {}
};

struct CopiedRows {
    long customErrors = 0;
    long vbErrors = 0;
    long templates = 0;
};

/// Copies every row of both tables, and the handler templates, from one store to another, a file or
/// a server either way, in one transaction on the target, so the target holds all of them or none.
/// The target must hold both tables and no row; the source is only read. Fails with CopyRefused
/// when the target holds rows or templates or is the source, and with EngineError when a store
/// cannot be read or written; either way it writes nothing.
CopiedRows copyStore(const StoreLocation& from, const StoreLocation& to);

} // namespace tw
