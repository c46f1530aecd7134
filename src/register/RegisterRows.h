#pragma once

#include "platform/Engine.h"
#include "platform/Variant.h"
#include "register/CommandLine.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace tw::reg {

/// The fields of "Custom Error Numbers" under their stored names, the key first.
const QStringList& registerFields();

/// Positions in registerFields().
namespace field {
inline constexpr int Project = 0;
inline constexpr int CustErrNum = 1;
inline constexpr int CustFunctionName = 2;
inline constexpr int CustErrMB2 = 6;
inline constexpr int CustErrEF = 13;
} // namespace field

/// Every field of the rows, of one project when given (bound, as the store spells it), ordered by
/// project and number so the index serves the order.
engine::Query registerRows(const std::optional<Variant>& project);
/// registerRows of the project --project names, as the store spells it; of every project without it.
engine::Query registerRowsChosen(engine::Database& db, const CommandLine& line);
/// Every field of the rows a clause such as "WHERE [CustErrNum] = ?1" chooses, ordered the same way.
engine::Query registerRowsWhere(const QString& clause, std::vector<Variant> params);

/// The exit statement a stored CustErrEF stands for, as the handler text writes it.
std::string_view exitStatementText(std::int64_t exitField);

} // namespace tw::reg
