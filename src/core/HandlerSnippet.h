#pragma once

#include "core/CustErrRecord.h"

#include <QString>

#include <cstdint>
#include <string_view>

namespace tw {

/// The values of CustErrEF, the handler's exit statement. Rows hold them as plain whole numbers.
inline constexpr std::int32_t kExitFunctionChoice = 1;
inline constexpr std::int32_t kExitSubChoice = 2;
inline constexpr std::int32_t kResumeNextChoice = 3;
inline constexpr std::int32_t kExitPropertyChoice = 4;

/// The exit statement a CustErrEF stands for: "Exit Function", "Exit Sub", "Exit Property", and
/// "Resume Next" for 3 and every other value.
std::string_view exitStatementOfChoice(std::int64_t CustErrEF);
/// The CustErrEF whose exit statement leaves a procedure of the kind the environment names:
/// "Sub", "Function", "Property Get", "Property Let", "Property Set". Exit Function for any other.
std::int32_t exitChoiceForKind(const QString& kind);

/// The handler text of a record: five lines separated by CR alone, nothing after the exit
/// statement. The record's texts go in untrimmed; inside the message and title literals each
/// quotation mark is doubled, so the text compiles whatever the user typed. A text holding a line
/// break or another control character is refused with RuntimeError, since it could carry code.
QString BuildHandlerSnippet(const CustErrRecord& record);

} // namespace tw
