#pragma once

#include <QString>

namespace tw::engine::pg {

/// A statement of the program's own, written for the store file ([Name] for a name, ?N for the
/// N-th bound value), in the server's words ("Name", $N). Quoted texts pass unchanged. The server's
/// store compares, groups and orders its texts as the file does, so nothing else needs changing.
/// Fails with EngineError for a statement it cannot carry over faithfully: an unclosed name or
/// text, a double-quoted name, a name holding a double quote, a bound value without its number.
QString serverSql(const QString& fileSql);

} // namespace tw::engine::pg
