#pragma once

// Pieces the benchmarks of the main window share.
#include "platform/MessageBoxes.h"

#include <QString>

#include <cstdio>

namespace bench {

/// Counts the boxes instead of showing them: a benchmark that shows a box has failed.
class CountingBoxes : public tw::MessageBoxes {
public:
    int MsgBox(const QString& text, int, const QString&) override {
        ++shown;
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return tw::answer::OK;
    }
    int shown = 0;
};

} // namespace bench
