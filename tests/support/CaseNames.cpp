/*
 * Turns free text into a name that GoogleTest accepts, working byte by byte: letters and digits
 * are copied, listed characters become words, and other bytes become hex codes.
 */
#include "support/CaseNames.h"

#include <array>
#include <cstdio>
#include <utility>

namespace tw::test {

std::string caseName(std::string_view text) {
    // The blank maps to an empty text, so it counts as spelt and vanishes instead of turning into
    // a hex code. Texts that differ only in blanks therefore get the same name.
    static constexpr std::array<std::pair<char, std::string_view>, 15> kSpelt{{{'-', "Minus"},
                                                                               {'+', "Plus"},
                                                                               {'.', "Point"},
                                                                               {'\'', "Apostrophe"},
                                                                               {'"', "Quote"},
                                                                               {'*', "Star"},
                                                                               {'%', "Percent"},
                                                                               {'_', "Underscore"},
                                                                               {'?', "Question"},
                                                                               {'[', "Open"},
                                                                               {']', "Close"},
                                                                               {'=', "Equals"},
                                                                               {'/', "Slash"},
                                                                               {'\\', "Backslash"},
                                                                               {' ', ""}}};
    std::string name;
    for (const char c : text) {
        // Written as ASCII ranges so that the locale has no say; bytes of a UTF-8 sequence are not
        // plain.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (plain) {
            name += c;
            continue;
        }
        bool spelt = false;
        for (const auto& [from, to] : kSpelt) {
            if (from == c) {
                name += to;
                spelt = true;
            }
        }
        if (!spelt) {
            std::array<char, 8> hex{};
            // "#" becomes "X23". Without the cast a byte above 127 could widen to a negative int
            // and print as eight hex digits, which the buffer would cut short.
            std::snprintf(hex.data(), hex.size(), "X%02X", static_cast<unsigned char>(c));
            name += hex.data();
        }
    }
    // Reached with an empty name for empty text and for text made only of blanks.
    return name.empty() ? std::string("Empty") : name;
}

} // namespace tw::test
