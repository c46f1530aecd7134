/*
 * Converts a Variant between its whole-number and text forms, throwing RuntimeError where no
 * conversion exists. The narrower readers go through toInteger(), which hands texts to
 * parseWholeNumber(), so the same notation rules hold at every width. Nothing here changes the
 * Variant itself.
 */
#include "platform/Variant.h"

#include "platform/Failure.h"

#include <limits>

namespace tw {

QString decimalText(std::int64_t n) {
    return QString::number(n);
}

bool parseWholeNumber(const QString& text, std::int64_t& out) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return false;
    }
    int i = 0;
    bool negative = false;
    if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) {
        negative = t[0] == QLatin1Char('-');
        i = 1;
    }
    // A sign with nothing after it is no number.
    if (i >= t.size()) {
        return false;
    }
    // Accumulate as a negative number so that the most negative value parses too.
    std::int64_t value = 0;
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        // Just the ASCII digits pass, so blanks after the sign, separators and a decimal point are
        // refused.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
        const int digit = c.unicode() - '0';
        // Tests before multiplying, as signed overflow is undefined. Division truncates toward
        // zero: with value -922337203685477580, digit 8 gives the limit -922337203685477580 and
        // passes, reaching exactly kMin, while digit 9 gives -922337203685477579 and is refused.
        if (value < (kMin + digit) / 10) {
            return false;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        // The magnitude of kMin has no positive counterpart: 9223372036854775808 fails here,
        // though it parses with a minus sign.
        if (value == kMin) {
            return false;
        }
        value = -value;
    }
    // Written on success alone; a caller's out is untouched when false is returned.
    out = value;
    return true;
}

std::int64_t Variant::toInteger() const {
    switch (kind()) {
    case Kind::Null:
        throw RuntimeError(errc::InvalidUseOfNull);
    case Kind::Empty:
        throw RuntimeError(errc::TypeMismatch);
    case Kind::Integer:
        return std::get<std::int64_t>(m_value);
    case Kind::Text: {
        std::int64_t n = 0;
        if (!parseWholeNumber(std::get<QString>(m_value), n)) {
            throw RuntimeError(errc::TypeMismatch);
        }
        return n;
    }
    }
    throw RuntimeError(errc::TypeMismatch);
}

std::int32_t Variant::toLong() const {
    const std::int64_t n = toInteger();
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) {
        throw RuntimeError(errc::Overflow);
    }
    return static_cast<std::int32_t>(n);
}

std::int16_t Variant::toInt() const {
    const std::int64_t n = toInteger();
    // Checked before the cast, which would otherwise silently change the number: 40000 passes
    // toLong() but overflows here.
    if (n < std::numeric_limits<std::int16_t>::min() || n > std::numeric_limits<std::int16_t>::max()) {
        throw RuntimeError(errc::Overflow);
    }
    return static_cast<std::int16_t>(n);
}

QString Variant::toText() const {
    switch (kind()) {
    case Kind::Null:
        throw RuntimeError(errc::InvalidUseOfNull);
    case Kind::Empty:
        return QString();
    case Kind::Integer:
        return decimalText(std::get<std::int64_t>(m_value));
    case Kind::Text:
        return std::get<QString>(m_value);
    }
    return QString();
}

} // namespace tw
