#pragma once

#include "core/CustErrRecord.h"
#include "platform/Engine.h"
#include "platform/ErrorNumberRange.h"
#include "platform/Variant.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tw {

/// The number that follows a project's lowest (the MinofCustErrNum of its look-up; null for a
/// project without numbers): one below it, kFirstNumber when there is none. Nothing when no number
/// is left below the lowest.
std::optional<std::int64_t> numberBelow(const Variant& lowest);

/// Looks up the project's lowest number through db and gives the number below it, as above.
std::optional<std::int64_t> nextFreeNumber(engine::Database& db, const Variant& project);

/// The statement, label and message a new handler of a number starts with.
struct NumberTexts {
    QString statement;
    QString label;
    QString message;
};
NumberTexts numberTexts(std::int64_t number);

/// A new handler's record for a procedure as the window fills it when it is given number: the
/// number's texts, the project as the box's title, the window's default options.
CustErrRecord numberedRecord(const QString& project, const QString& procedure, std::int64_t number);

/// What the user is told when a project has no number left; it says "has no error number left".
QString noNumberLeftMessage(const Variant& project);

} // namespace tw
