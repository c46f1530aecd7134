/*
 * Prints each box as one "title: text" entry and answers at once with the button that the buttons
 * value marks as default.
 */
#include "platform/StderrMessageBoxes.h"

#include <array>
#include <vector>

namespace tw {

int StderrMessageBoxes::defaultAnswer(int buttons) {
    using namespace answer;
    static const std::array<std::vector<int>, 6> kButtons = {{
        {OK},
        {OK, Cancel},
        {Abort, Retry, Ignore},
        {Yes, No, Cancel},
        {Yes, No},
        {Retry, Cancel},
    }};
    // The low three bits pick the set and bits 8 and 9 the default: 0x104 gives set 4, Yes and No,
    // and index 1, so No. Sets 6 and 7 do not exist and answer OK.
    const auto kind = static_cast<std::size_t>(buttons & 0x7);
    if (kind >= kButtons.size()) {
        return OK;
    }
    const auto& set = kButtons[kind];
    const auto index = static_cast<std::size_t>((buttons >> 8) & 0x3);
    // An index past the set falls back to its first button: 0x201 asks for a third button of OK
    // and Cancel and gets OK.
    return index < set.size() ? set[index] : set.front();
}

int StderrMessageBoxes::MsgBox(const QString& text, int buttons, const QString& title) {
    std::fprintf(m_out, "%s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    std::fflush(m_out);
    return defaultAnswer(buttons);
}

} // namespace tw
