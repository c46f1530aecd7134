#pragma once

#include <QString>

#include <cstdint>
#include <variant>

namespace tw {

/// A value as the store and the working record hold it: empty, null, a whole number or a text.
class Variant {
public:
    struct Null {
        bool operator==(const Null&) const = default;
    };
    enum class Kind { Empty, Null, Integer, Text };

    Variant() = default;
    Variant(Null) : m_value(Null{}) {}
    Variant(std::int64_t n) : m_value(n) {}
    Variant(int n) : m_value(static_cast<std::int64_t>(n)) {}
    Variant(const QString& s) : m_value(s) {}
    Variant(const char* s) : m_value(QString::fromUtf8(s)) {}

    static Variant null() { return Variant(Null{}); }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isInteger() const { return kind() == Kind::Integer; }
    bool isText() const { return kind() == Kind::Text; }

    /// The value as a whole number. Fails with run-time error 94 for null, 13 for empty or
    /// for a text that is not a whole number in plain decimal notation.
    std::int64_t toInteger() const;
    /// As toInteger(), then 6 (Overflow) outside the 32-bit signed range.
    std::int32_t toLong() const;
    /// As toInteger(), then 6 (Overflow) outside the 16-bit signed range.
    std::int16_t toInt() const;
    /// The value as text; numbers as plain decimal digits. Fails with 94 for null; empty gives "".
    QString toText() const;

    bool operator==(const Variant&) const = default;

private:
    std::variant<std::monostate, Null, std::int64_t, QString> m_value;
};

/// Plain decimal digits with a leading minus sign when negative: no spaces, zeros or separators.
QString decimalText(std::int64_t n);

/// Parses a whole number written as optional blanks, an optional sign, digits, optional blanks.
/// Returns false for anything else (also for an empty text or a value beyond 64 bits).
bool parseWholeNumber(const QString& text, std::int64_t& out);

} // namespace tw
