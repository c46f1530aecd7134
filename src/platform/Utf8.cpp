/*
 * Checks UTF-8 strictly, one sequence at a time. utf8SequenceAt judges a single sequence by its
 * lead byte, the narrowed range of its second byte and plain continuation bytes after that; the
 * other two functions walk a text with it.
 */
#include "platform/Utf8.h"

namespace tw {

namespace {

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

// The caller must pass i below text.size(), since the lead byte is read unchecked.
std::size_t utf8SequenceAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80; // the bounds of the second byte rule out overlongs, surrogates and > U+10FFFF
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 80 80 would be overlong and ED A0 80 would be the surrogate U+D800; both fail on the
        // second byte.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        // F4 8F BF BF is U+10FFFF, the last code point.
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off by the end of the text is refused before
    // its second byte is read.
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = i + 2; k < i + length; ++k) {
        if (!isContinuation(text[k])) {
            return 0;
        }
    }
    return length;
}

std::size_t utf8FirstInvalid(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // ASCII bytes are passed over without the full check.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceAt(text, i);
        if (length == 0) {
            return i;
        }
        i += length;
    }
    return text.size();
}

bool isValidUtf8(std::string_view text) {
    return utf8FirstInvalid(text) == text.size();
}

} // namespace tw
