#pragma once

#include "platform/Variant.h"
#include "platform/pg/PgHandles.h"

#include <QString>

#include <string_view>

namespace tw::engine::pg {

/// The rows a statement returned, read as the store's values: whole numbers for the integer
/// types, texts for the others, null apart from the empty text.
class PgResult {
public:
    explicit PgResult(detail::ResultHandle result) : m_result(std::move(result)) {}

    int rowCount() const;
    int columnCount() const;
    QString columnName(int column) const;
    /// The value of a cell; fails with EngineError outside the result.
    Variant value(int row, int column) const;
    /// A cell's text as the server sent it, UTF-8; empty for null. Valid while the result lives.
    std::string_view text(int row, int column) const;
    /// Rows an INSERT, UPDATE or DELETE touched.
    long affectedRows() const;
    /// The server's word for what the statement did, such as "COMMIT" or "ROLLBACK".
    QString commandStatus() const;

private:
    detail::ResultHandle m_result;
};

} // namespace tw::engine::pg
