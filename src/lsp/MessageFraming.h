#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tw::lsp {

/// One step of reading the stream: a whole message body, or a fault that cost the bytes it names.
struct Frame {
    enum class Kind { Body, BadHeader, TooLarge };
    Kind kind = Kind::Body;
    /// The body for Body; a description of the fault otherwise.
    std::string text;
};

/// Cuts a byte stream into messages framed by a "Content-Length: N" header and a blank line.
/// Faults never stop the stream: a header it cannot read is skipped up to its blank line, and a
/// body longer than the limit is read and thrown away, so the next message is read as usual.
class FrameReader {
public:
    explicit FrameReader(std::size_t maxBody) : m_maxBody(maxBody) {}

    /// Adds bytes as they arrive.
    void feed(std::string_view bytes) { m_buffer.append(bytes); }
    /// The next message or fault, once its bytes are all there.
    std::optional<Frame> next();
    /// True when bytes of an unfinished message are held (at the end of input, a fault).
    bool holdsPartial() const;

private:
    std::size_t m_maxBody;
    std::string m_buffer;
    std::size_t m_skip = 0;
};

/// The body with its header, as written to the stream.
std::string framed(std::string_view body);

} // namespace tw::lsp
