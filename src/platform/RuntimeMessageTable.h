#pragma once

#include <cstddef>

namespace tw {

struct RuntimeMessageEntry {
    int code;
    const char* text;
};

// Filled at build time from data/runtime-errors.tsv, ascending by code.
extern const RuntimeMessageEntry kRuntimeMessages[];
extern const std::size_t kRuntimeMessageCount;

} // namespace tw
