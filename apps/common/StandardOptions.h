#pragma once

#include <optional>
#include <string_view>

namespace tw {

/// Answers "--help" (or "-h") and "--version" given as the first argument: prints the help text
/// or "<program> <version>" to standard output and gives the exit status, 0. Gives nothing for
/// any other command line, which the program then runs as usual. Runs before anything else, so
/// an answer opens no display and touches no file.
std::optional<int> answerStandardOption(int argc, const char* const* argv, std::string_view program,
                                        std::string_view helpText);

/// Answers "--version" alone, for a program that answers its own "--help".
std::optional<int> answerVersionOption(int argc, const char* const* argv, std::string_view program);

/// The project's version, as the build names it.
std::string_view trapwiseVersion();

} // namespace tw
