#pragma once

#include <cstddef>
#include <string_view>

// UTF-8 as it is strictly: no overlong form, no surrogate, nothing beyond U+10FFFF.
namespace tw {

/// The length of the valid UTF-8 sequence that begins at text[at]; 0 when the byte there begins none.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at);
/// The first byte of text that begins no valid sequence; text.size() when there is none.
std::size_t utf8FirstInvalid(std::string_view text);
/// Whether text is valid UTF-8.
bool isValidUtf8(std::string_view text);

} // namespace tw
