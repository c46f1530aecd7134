#pragma once

#include "register/SourceFiles.h"

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace tw::reg {

/// Where a handler of a number stands in the source.
struct HandlerPlace {
    QString file;
    int line = 0; // 1-based: the On Error GoTo line, else the label's, else the message's
    QString procedure;
};

/// The places of the numbers' handlers in the files, each number's in the order of the files and
/// their lines. Fails with UsageError naming a file that cannot be read.
std::map<std::int64_t, std::vector<HandlerPlace>> handlerPlaces(const SourceSet& sources,
                                                                const std::vector<std::int64_t>& numbers);

/// "FILE:LINE" of the places in the procedure (letter case ignored), else of every place, with
/// the procedure named; "" when there is none.
QString placesText(const std::vector<HandlerPlace>& places, const QString& procedure);

} // namespace tw::reg
