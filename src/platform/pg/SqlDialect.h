#pragma once

#include <QString>

namespace tw::engine::pg {

/// A statement of the program's own in the server's words, and how many values it binds.
struct ServerStatement {
    QString sql;
    /// The highest N of the ?N it names, as the file counts them.
    int values = 0;
};

/// A statement of the program's own, written for the store file ([Name] or "Name" for a name, ?N
/// for the N-th bound value), in the server's words ("Name", $N). Quoted texts and comments pass
/// unchanged. The server's store compares, groups and orders its texts as the file does, so nothing
/// else needs changing. Fails with EngineError for a statement it cannot carry over faithfully: an
/// unclosed name, text or comment, a name holding a double quote, a bound value without its number,
/// a second statement after the first.
ServerStatement toServer(const QString& fileSql);

/// The text of toServer.
inline QString serverSql(const QString& fileSql) {
    return toServer(fileSql).sql;
}

} // namespace tw::engine::pg
