/*
 * Pumps bytes from the input descriptor through a FrameReader into a LanguageServer and writes
 * what the server sends, framed, to the output descriptor. The send callback and the loop share
 * the flag writable: once a write fails, later messages are dropped, and the loop ends after the
 * frames already buffered have been handled.
 */
#include "lsp/ServerLoop.h"

#include "lsp/LanguageServer.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace tw::lsp {

namespace {

// A write may take only part of the bytes, so it goes on from done until all are out; an
// interrupted call is repeated.
bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void logLine(const std::string& text) {
    std::fprintf(stderr, "trapwise-lsp: %s\n", text.c_str());
}

} // namespace

int serve(int input, int output, std::size_t messageLimit) {
    bool writable = true;
    LanguageServer server(
        [&](const Json& message) {
            // Text from the client is valid UTF-8 (the parser checks it); anything else is replaced.
            writable =
                writable && writeAll(output, framed(message.dump(-1, ' ', false, Json::error_handler_t::replace)));
        },
        logLine);
    FrameReader reader(messageLimit);
    std::string buffer(64 * 1024, '\0');
    while (!server.exited() && writable) {
        // One read can bring several messages, so all complete frames are handled before the next
        // read, which may block.
        while (std::optional<Frame> frame = reader.next()) {
            server.receive(*frame);
            if (server.exited()) {
                return server.exitStatus();
            }
        }
        const ssize_t n = ::read(input, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (reader.holdsPartial()) {
                logLine("the input ended inside a message");
            }
            // Input that ends without an exit message still needs a status; any non-zero one
            // becomes 1.
            return server.statusAtEndOfInput() == 0 ? 0 : 1;
        }
        reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    if (!writable) {
        logLine("the client no longer reads; ending");
        return 1;
    }
    return server.exitStatus();
}

} // namespace tw::lsp
