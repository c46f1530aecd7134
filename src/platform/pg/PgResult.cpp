/*
 * Reads the cells of a libpq result as the store's values, choosing by the column's type number:
 * integer types become whole numbers, floating and numeric ones go through fractional, and the
 * rest stay text. Only value checks its row and column; the other accessors pass theirs straight
 * to libpq.
 */
#include "platform/pg/PgResult.h"

#include "platform/Failure.h"

#include <QByteArray>
#include <QLocale>

#include <cmath>
#include <cstdlib>

#include <libpq-fe.h>

namespace tw::engine::pg {

namespace {
// Type numbers of pg_type that hold whole numbers.
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kOid = 26;
// And those that hold numbers with a fraction.
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;

/// As the file reads a number with a fraction: whole numbers as such, others in their shortest text.
Variant fractional(const char* text) {
    bool ok = false;
    const double d = QByteArray(text).toDouble(&ok);
    // The bound keeps the cast below the 64-bit limit of about 9.22e18. So 3.0 becomes the integer
    // 3, 2.50 the text 2.5, and 1e19 stays a text; what does not parse is kept as sent.
    if (ok && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
        return Variant(static_cast<std::int64_t>(d));
    }
    return ok ? Variant(QString::number(d, 'g', QLocale::FloatingPointShortest)) : Variant(QString::fromUtf8(text));
}
} // namespace

int PgResult::rowCount() const {
    return PQntuples(m_result.get());
}

int PgResult::columnCount() const {
    return PQnfields(m_result.get());
}

QString PgResult::columnName(int column) const {
    return QString::fromUtf8(PQfname(m_result.get(), column));
}

std::string_view PgResult::text(int row, int column) const {
    return {PQgetvalue(m_result.get(), row, column),
            static_cast<std::size_t>(PQgetlength(m_result.get(), row, column))};
}

QString PgResult::commandStatus() const {
    return QString::fromUtf8(PQcmdStatus(m_result.get()));
}

Variant PgResult::value(int row, int column) const {
    PGresult* r = m_result.get();
    if (row < 0 || row >= PQntuples(r) || column < 0 || column >= PQnfields(r)) {
        throw EngineError(QStringLiteral("There is no cell at row %1, column %2.").arg(row).arg(column));
    }
    // libpq gives an empty string for a null cell, so without this test a null would read as 0 or
    // as the empty text.
    if (PQgetisnull(r, row, column) != 0) {
        return Variant::null();
    }
    const char* text = PQgetvalue(r, row, column);
    switch (PQftype(r, column)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return Variant(static_cast<std::int64_t>(std::strtoll(text, nullptr, 10)));
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return fractional(text);
    default:
        return Variant(QString::fromUtf8(text, PQgetlength(r, row, column)));
    }
}

long PgResult::affectedRows() const {
    // For a command that counts no rows libpq gives an empty string, which strtol reads as 0.
    return std::strtol(PQcmdTuples(m_result.get()), nullptr, 10);
}

} // namespace tw::engine::pg
