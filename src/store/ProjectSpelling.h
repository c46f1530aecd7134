#pragma once

#include "platform/Engine.h"
#include "platform/Variant.h"

namespace tw {

/// The spelling under which the store holds a typed project, so that every query and save of the
/// program treats names differing only in letter case as one project, non-ASCII letters included
/// (the store's own comparison folds ASCII letters only). The stored name the store itself finds
/// equal comes first; otherwise the first stored name, in the list's order, equal to the typed one
/// under full Unicode case folding; a name with no stored match is given back as typed (the empty
/// value as the empty text). Fails with EngineError when the store cannot be read.
Variant storedProjectSpelling(engine::Database& db, const Variant& typed);

/// A project name folded as storedProjectSpelling compares names (full Unicode case folding): two
/// names fold to the same text exactly when they are one project.
QString foldedProjectName(const QString& name);

/// Within db's write transaction, waits until no other writer holds the project's lock, in any
/// spelling, then holds it until the transaction ends; on a server the rows written meanwhile carry
/// the folded name as their project's key. Every writer of rows takes it before it reads the
/// project's stored spelling, so that a first row just saved in another spelling is found.
void lockProject(engine::Database& db, const Variant& typed);

} // namespace tw
