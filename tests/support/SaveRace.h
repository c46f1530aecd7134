#pragma once

#include <QString>

#include <cstdint>
#include <map>

namespace tw::test {

/// Starts users processes of saver (the save-pair helper) on project, each for a procedure
/// "ProcN" of its own and answering Yes to the clash question; all Enter, and so are told the same
/// number, then all save at once. Checks that each was asked at most once and told a number no
/// other was told; returns what each was told it saved, by number.
std::map<std::int64_t, QString> saveAllAtOnce(const QString& saver, const QString& project, int users, int waitMs);

} // namespace tw::test
