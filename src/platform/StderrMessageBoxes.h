#pragma once

#include "platform/MessageBoxes.h"

#include <cstdio>

namespace tw {

/// Message boxes for a run without a display: each box is written to a stream (stderr unless
/// told) and answered with its default button, so nothing ever waits for a user.
class StderrMessageBoxes : public MessageBoxes {
public:
    explicit StderrMessageBoxes(std::FILE* out = stderr) : m_out(out) {}
    int MsgBox(const QString& text, int buttons, const QString& title) override;

    /// The answer of the default button of a buttons value (OK for a value it does not know).
    static int defaultAnswer(int buttons);

private:
    std::FILE* m_out;
};

} // namespace tw
