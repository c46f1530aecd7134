/*
 * Turns the command line into a message size limit and hands it, with standard input and output,
 * to the server loop, whose result becomes the exit status. Help and version are answered first. A
 * bad argument ends the program with status 2 before the Qt application exists.
 */
#include "StandardOptions.h"
#include "lsp/ServerLoop.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::string_view kHelp = "Usage: trapwise-lsp [--stdio] [--max-message-size BYTES]\n"
                                   "\n"
                                   "A language server for Visual Basic modules over standard input and output:\n"
                                   "the register's check as diagnostics, a numbered handler as a code action,\n"
                                   "the register's row on hover, procedures as symbols. It logs to standard error.\n"
                                   "\n"
                                   "  --stdio                   accepted for clients that pass it; always so\n"
                                   "  --max-message-size BYTES  skip messages larger than this (default 64 MiB)\n"
                                   "  --help, --version         print this or the version and end\n";

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = tw::answerStandardOption(argc, argv, "trapwise-lsp", kHelp)) {
        return *status;
    }
    std::size_t limit = tw::lsp::kDefaultMessageLimit;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stdio") == 0) {
            continue;
        }
        if (std::strcmp(argv[i], "--max-message-size") == 0 && i + 1 < argc) {
            char* end = nullptr;
            // The number is the next argument, so i moves on to it before the checks. Text left
            // over after the digits, as in 64M, and a value of 0 both fall through to the error
            // below, which then names the number and not the option.
            const unsigned long long value = std::strtoull(argv[++i], &end, 10);
            if (end != nullptr && *end == '\0' && value > 0) {
                limit = static_cast<std::size_t>(value);
                continue;
            }
        }
        std::fprintf(stderr, "trapwise-lsp: unknown argument '%s'\n%.*s", argv[i], static_cast<int>(kHelp.size()),
                     kHelp.data());
        return 2;
    }
    // A client that goes away must end the server through a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    const QCoreApplication app(argc, argv);
    return tw::lsp::serve(0, 1, limit);
}
