#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tw {

/// The steps of replacing a profile file, in the order they run.
enum class UpdateStep { Lock, CreateTemporary, Write, KeepOwner, KeepMode, Flush, Rename };
/// Asked before each step; true makes that step fail as if the system had refused it.
using UpdateFault = std::function<bool(UpdateStep)>;
/// The new contents for the current ones (empty for a missing file), or nullopt to write nothing.
using ProfileEdit = std::function<std::optional<QByteArray>(const QByteArray&)>;

/// The contents of the profile file at path: empty when it is missing, nullopt when it exists but
/// cannot be read or is not a regular file.
std::optional<QByteArray> readProfileFile(const QString& path);

/// Replaces the profile file at path by what edit makes of it, under an exclusive lock held from
/// the read to the rename (on the file named as it with ".lock" added, beside it), so that writers of other keys lose
/// nothing. The replacement keeps the file's owner, group and mode; another program reading it sees the old or the new
/// contents. Fails (false, the file as it was, no temporary file left) when the lock cannot be had within a few
/// seconds, the file cannot be read, the caller may not write it (a file without any write permission counts as
/// read-only even for root), edit refuses, or a step fails. Temporary files that earlier writers left behind when they
/// died are removed. Contents edit leaves as they are are not rewritten.
bool updateProfileFile(const QString& path, const ProfileEdit& edit, const UpdateFault& fault = {});

} // namespace tw
