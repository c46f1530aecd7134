#include "lsp/MessageFraming.h"

#include <charconv>

namespace tw::lsp {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::size_t findIgnoringCase(std::string_view text, std::string_view word) {
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        if (equalsIgnoringCase(text.substr(i, word.size()), word)) {
            return i;
        }
    }
    return std::string::npos;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

/// The Content-Length of a header block (without its blank line); nothing when it has none, has
/// two, or one that is not a plain decimal number.
std::optional<std::size_t> contentLength(std::string_view header, std::string& fault) {
    std::optional<std::size_t> length;
    while (!header.empty()) {
        const std::size_t end = header.find("\r\n");
        const std::string_view line = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            fault = "a header line without a colon";
            return std::nullopt;
        }
        if (!equalsIgnoringCase(trimmed(line.substr(0, colon)), "Content-Length")) {
            continue; // Content-Type and any other field are allowed and mean nothing here.
        }
        const std::string_view digits = trimmed(line.substr(colon + 1));
        std::size_t value = 0;
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() || length) {
            fault = "a Content-Length that is not one plain number";
            return std::nullopt;
        }
        length = value;
    }
    if (!length) {
        fault = "a header without Content-Length";
    }
    return length;
}

} // namespace

std::optional<Frame> FrameReader::next() {
    if (m_skip > 0) {
        const std::size_t n = std::min(m_skip, m_buffer.size());
        m_buffer.erase(0, n);
        m_skip -= n;
        if (m_skip > 0) {
            return std::nullopt;
        }
    }
    const std::size_t blank = m_buffer.find("\r\n\r\n");
    if (blank == std::string::npos) {
        // A header never runs this long; a stream without one is not going to get one.
        if (m_buffer.size() > 64 * 1024) {
            m_buffer.clear();
            return Frame{Frame::Kind::BadHeader, "more than 64 KiB without the end of a header"};
        }
        return std::nullopt;
    }
    // Bytes left over from a message whose length was given too short stand before the next
    // header: they are dropped, and the header after them is read as usual.
    const std::size_t field = findIgnoringCase(std::string_view(m_buffer).substr(0, blank), "Content-Length:");
    if (field != std::string::npos && field > 0 && (field < 2 || m_buffer.compare(field - 2, 2, "\r\n") != 0)) {
        m_buffer.erase(0, field);
        return Frame{Frame::Kind::BadHeader, "bytes outside any message"};
    }
    std::string fault;
    const std::optional<std::size_t> length = contentLength(std::string_view(m_buffer).substr(0, blank), fault);
    if (!length) {
        m_buffer.erase(0, blank + 4);
        return Frame{Frame::Kind::BadHeader, fault};
    }
    if (*length > m_maxBody) {
        m_buffer.erase(0, blank + 4);
        m_skip = *length;
        // The bytes already here are skipped now; the rest as they come.
        const std::size_t n = std::min(m_skip, m_buffer.size());
        m_buffer.erase(0, n);
        m_skip -= n;
        return Frame{Frame::Kind::TooLarge, "a message of " + std::to_string(*length) + " bytes, beyond the limit of " +
                                                std::to_string(m_maxBody)};
    }
    if (m_buffer.size() < blank + 4 + *length) {
        return std::nullopt;
    }
    Frame frame{Frame::Kind::Body, m_buffer.substr(blank + 4, *length)};
    m_buffer.erase(0, blank + 4 + *length);
    return frame;
}

bool FrameReader::holdsPartial() const {
    return m_skip > 0 || !m_buffer.empty();
}

std::string framed(std::string_view body) {
    std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out.append(body);
    return out;
}

} // namespace tw::lsp
