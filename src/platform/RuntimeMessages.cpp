/*
 * Looks an error code up by binary search in a table sorted by code, and falls back to one general
 * message.
 */
#include "platform/RuntimeMessages.h"

#include "platform/RuntimeMessageTable.h"

#include <algorithm>

namespace tw {

QString runtimeErrorText(long code) {
    const auto* begin = kRuntimeMessages;
    const auto* end = kRuntimeMessages + kRuntimeMessageCount;
    const auto* it =
        std::lower_bound(begin, end, code, [](const RuntimeMessageEntry& e, long c) { return e.code < c; });
    // lower_bound stops at the first code not below the wanted one, so a missing code lands on a
    // larger entry or on end.
    if (it != end && it->code == code) {
        return QString::fromUtf8(it->text);
    }
    return kApplicationDefinedError;
}

} // namespace tw
