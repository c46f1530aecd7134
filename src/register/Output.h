/*
 * Collects output bytes in memory and passes them to a C stream in blocks. The << operators all
 * end in write, which flushes once the buffer has reached the block size; QString text is turned
 * into UTF-8 on the way. The stream is borrowed: it must outlive the object and is not closed
 * here.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <string_view>

namespace tw::reg {

/// Bytes to a stream, buffered in large blocks so that a million rows cost few writes.
class Output {
public:
    explicit Output(std::FILE* stream) : m_stream(stream) { m_buffer.reserve(kBlock); }
    // The result is dropped here, so a caller that must know whether the output arrived calls
    // flush itself first.
    ~Output() { flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void write(std::string_view bytes) {
        m_buffer.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
        // Checked after appending, so a text longer than a block is taken whole and goes out in
        // one write.
        if (m_buffer.size() >= kBlock) {
            flush();
        }
    }
    void write(char c) {
        m_buffer.append(c);
        if (m_buffer.size() >= kBlock) {
            flush();
        }
    }
    Output& operator<<(std::string_view bytes) {
        write(bytes);
        return *this;
    }
    Output& operator<<(const char* bytes) {
        write(std::string_view(bytes));
        return *this;
    }
    Output& operator<<(char c) {
        write(c);
        return *this;
    }
    Output& operator<<(const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        write(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
        return *this;
    }
    Output& operator<<(const QByteArray& bytes) {
        write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        return *this;
    }
    /// False once the stream has refused a write.
    bool flush() {
        if (!m_buffer.isEmpty()) {
            // fwrite stands before m_ok so that it still runs after an earlier failure, while
            // m_ok, once false, stays false.
            m_ok = std::fwrite(m_buffer.constData(), 1, static_cast<std::size_t>(m_buffer.size()), m_stream) ==
                       static_cast<std::size_t>(m_buffer.size()) &&
                   m_ok;
            m_buffer.clear();
        }
        return std::fflush(m_stream) == 0 && m_ok;
    }

private:
    static constexpr qsizetype kBlock = 1 << 16;
    std::FILE* m_stream;
    QByteArray m_buffer;
    bool m_ok = true;
};

} // namespace tw::reg
