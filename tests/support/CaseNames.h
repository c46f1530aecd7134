#pragma once

#include <string>
#include <string_view>

namespace tw::test {

/// A parametrised case's name made from any text: letters and digits stay, the other characters
/// are spelt out ("-1.5" gives "Minus1Point5", a blank is dropped), so the name is a valid test
/// name that reads as words and stays the same between two listings.
std::string caseName(std::string_view text);

} // namespace tw::test
