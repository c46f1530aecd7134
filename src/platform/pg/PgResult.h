#pragma once

#include "platform/Variant.h"
#include "platform/pg/PgHandles.h"

#include <QString>

namespace tw::engine::pg {

/// The rows a statement returned, read as the store's values: whole numbers for the integer
/// types, texts for the others, null apart from the empty text.
class PgResult {
public:
    explicit PgResult(detail::ResultHandle result) : m_result(std::move(result)) {}

    int rowCount() const { return PQntuples(m_result.get()); }
    int columnCount() const { return PQnfields(m_result.get()); }
    QString columnName(int column) const { return QString::fromUtf8(PQfname(m_result.get(), column)); }
    /// The value of a cell; fails with EngineError outside the result.
    Variant value(int row, int column) const;
    /// Rows an INSERT, UPDATE or DELETE touched.
    long affectedRows() const;

private:
    detail::ResultHandle m_result;
};

} // namespace tw::engine::pg
