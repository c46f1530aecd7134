/*
 * Turns the first command-line argument into an exit status when it is a help or version option,
 * and into nullopt otherwise. Both entry points read argv[1] through the same helper, so the
 * option counts nowhere later on the line.
 */
#include "StandardOptions.h"

#include <cstdio>
#include <string>

namespace tw {

std::string_view trapwiseVersion() {
    return TRAPWISE_VERSION;
}

namespace {

std::string_view firstArgument(int argc, const char* const* argv) {
    return argc >= 2 && argv[1] != nullptr ? std::string_view(argv[1]) : std::string_view();
}

int print(std::string_view text) {
    // The buffer is flushed below before the status is chosen, because fwrite can succeed while
    // the text still waits in memory.
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // A full disk or a closed pipe must not pass for a printed answer.
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

std::optional<int> answerVersionOption(int argc, const char* const* argv, std::string_view program) {
    if (firstArgument(argc, argv) != "--version") {
        return std::nullopt;
    }
    return print(std::string(program) + ' ' + std::string(trapwiseVersion()) + '\n');
}

std::optional<int> answerStandardOption(int argc, const char* const* argv, std::string_view program,
                                        std::string_view helpText) {
    const std::string_view option = firstArgument(argc, argv);
    if (option == "--help" || option == "-h") {
        return print(helpText);
    }
    return answerVersionOption(argc, argv, program);
}

} // namespace tw
