/*
 * Builds the sentences shown when a store refuses a written value. Both functions look the value
 * up by field in the WrittenValues passed in and word the sentence without it when it isn't there.
 * Known fields get their limits from a constant table; nothing is kept between calls.
 */
#include "platform/ValueMessages.h"

#include "platform/Driver.h"
#include "platform/ErrorNumberRange.h"

namespace tw::engine {

namespace {

struct FieldRange {
    const char* field;
    // Both ends are allowed values, since the message reads "from low to high".
    qint64 low;
    qint64 high;
};

// The widths the schemas' checks enforce, for messages that name them.
constexpr FieldRange kRanges[] = {
    {"CustErrNum", kLowestNumber, kFirstNumber}, {"CustErrMB2", -2147483648LL, 2147483647},
    {"MB21", -2147483648LL, 2147483647},         {"MB22", -2147483648LL, 2147483647},
    {"MB23", -2147483648LL, 2147483647},         {"MB24", -2147483648LL, 2147483647},
    {"CustErrEDS", -2147483648LL, 2147483647},   {"CustErrEF", -2147483648LL, 2147483647},
    {"VBErrorCode", -2147483648LL, 2147483647},
};

QString shownValue(const Variant& v) {
    if (v.isText()) {
        return quoted(v.toText());
    }
    if (v.isInteger()) {
        return v.toText();
    }
    // Null and empty share this wording; calling toText() on a null would throw instead.
    return QStringLiteral("(null)");
}

} // namespace

QString rangeMessage(const QString& field, const WrittenValues& written) {
    for (const FieldRange& r : kRanges) {
        if (field.compare(QLatin1String(r.field), Qt::CaseInsensitive) == 0) {
            const QString rule = QStringLiteral("it must be a whole number from %1 to %2.").arg(r.low).arg(r.high);
            if (const auto v = written.find(field)) {
                // The three-argument arg() fills all places in one pass, so a written text that
                // contains "%2" is shown as it stands.
                return QStringLiteral("The value %1 for field '%2' is out of range: %3")
                    .arg(shownValue(*v), QLatin1String(r.field), rule);
            }
            return QStringLiteral("A value for field '%1' is out of range: %2").arg(QLatin1String(r.field), rule);
        }
    }
    // A field missing from kRanges has no known limits, so neither they nor the value are named.
    return QStringLiteral("A value for field '%1' is outside the range the store allows.").arg(field);
}

QString kindMessage(const QString& field, bool wholeNumber, const WrittenValues& written) {
    const QString needs = wholeNumber ? QStringLiteral("a whole number") : QStringLiteral("a text");
    if (const auto v = written.find(field)) {
        return QStringLiteral("The field '%1' needs %2; %3 is not one.").arg(field, needs, shownValue(*v));
    }
    return QStringLiteral("The field '%1' needs %2.").arg(field, needs);
}

} // namespace tw::engine
