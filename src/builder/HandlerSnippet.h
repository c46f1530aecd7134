#pragma once

#include "builder/CustErrRecord.h"

#include <QString>

namespace tw {

/// The handler text of a record: five lines separated by CR alone, nothing after the exit
/// statement. The record's texts go in untrimmed; inside the message and title literals each
/// quotation mark is doubled, so the text compiles whatever the user typed. A text holding a line
/// break or another control character is refused with RuntimeError, since it could carry code.
QString BuildHandlerSnippet(const CustErrRecord& record);

} // namespace tw
