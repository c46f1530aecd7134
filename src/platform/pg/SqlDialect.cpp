#include "platform/pg/SqlDialect.h"

#include "platform/Driver.h"
#include "platform/Failure.h"
#include "platform/StoreShape.h"

#include <algorithm>
#include <optional>

namespace tw::engine::pg {

namespace {

[[noreturn]] void refuse(const QString& why, const QString& sql) {
    throw EngineError(QStringLiteral("The statement cannot be run on a server store: %1 (%2).").arg(why, sql));
}

/// The store's own spelling of a table or field name written in any case: the file matches names
/// without regard to case, the server only as they were made. Nothing for other names.
std::optional<QString> storeName(const QString& name) {
    for (const ExpectedTable& table : kStoreTables) {
        if (name.compare(QLatin1String(table.name), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(table.name);
        }
        for (const char* field : table.fields) {
            if (name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0) {
                return QString::fromLatin1(field);
            }
        }
    }
    return std::nullopt;
}

bool startsWord(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}

bool inWord(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

ServerStatement toServer(const QString& fileSql) {
    ServerStatement result;
    QString& out = result.sql;
    out.reserve(fileSql.size() + 8);
    const qsizetype n = fileSql.size();
    // Where a comment that starts at i ends (one past it), or -1 when none starts there.
    const auto commentEnd = [&](qsizetype i) -> qsizetype {
        if (fileSql.mid(i, 2) == QLatin1String("--")) {
            const qsizetype eol = fileSql.indexOf(QLatin1Char('\n'), i);
            return eol < 0 ? n : eol + 1;
        }
        if (fileSql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype close = fileSql.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0) {
                refuse(QStringLiteral("a comment is not closed"), fileSql);
            }
            return close + 2;
        }
        return -1;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = fileSql[i];
        if (const qsizetype end = commentEnd(i); end >= 0) {
            out += fileSql.mid(i, end - i);
            i = end - 1;
        } else if (c == QLatin1Char(';')) {
            // Only blanks and comments may follow: the file runs one statement at a time too.
            for (qsizetype rest = i + 1; rest < n;) {
                if (const qsizetype end = commentEnd(rest); end >= 0) {
                    rest = end;
                } else if (fileSql[rest].isSpace()) {
                    ++rest;
                } else {
                    throw EngineError(oneStatementOnly());
                }
            }
            break;
        } else if (c == QLatin1Char('\'')) {
            // A quoted text, '' standing for one quote, copied as it is.
            qsizetype end = i + 1;
            for (;; ++end) {
                if (end >= n) {
                    refuse(QStringLiteral("a quoted text is not closed"), fileSql);
                }
                if (fileSql[end] == QLatin1Char('\'')) {
                    if (end + 1 < n && fileSql[end + 1] == QLatin1Char('\'')) {
                        ++end;
                        continue;
                    }
                    break;
                }
            }
            out += fileSql.mid(i, end - i + 1);
            i = end;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            // The file reads a double-quoted word as a name too, never as a text.
            const QChar closing = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const qsizetype end = fileSql.indexOf(closing, i + 1);
            if (end < 0) {
                refuse(QStringLiteral("a name is not closed"), fileSql);
            }
            const QString name = fileSql.mid(i + 1, end - i - 1);
            if (name.isEmpty() || name.contains(QLatin1Char('"'))) {
                refuse(QStringLiteral("the name '%1' cannot be quoted").arg(name), fileSql);
            }
            out += QLatin1Char('"') + storeName(name).value_or(name) + QLatin1Char('"');
            i = end;
        } else if (c == QLatin1Char('?')) {
            if (i + 1 >= n || !fileSql[i + 1].isDigit()) {
                refuse(QStringLiteral("every bound value is numbered, as ?1"), fileSql);
            }
            qsizetype end = i + 1;
            while (end < n && fileSql[end].isDigit()) {
                ++end;
            }
            const QString number = fileSql.mid(i + 1, end - i - 1);
            result.values = std::max(result.values, number.toInt());
            out += QLatin1Char('$') + number;
            i = end - 1;
        } else if (startsWord(c) && (i == 0 || !inWord(fileSql[i - 1]))) {
            // A bare word that names a field of the store takes its spelling; keywords stay.
            qsizetype end = i + 1;
            while (end < n && inWord(fileSql[end])) {
                ++end;
            }
            const QString word = fileSql.mid(i, end - i);
            const std::optional<QString> name = storeName(word);
            out += name ? QLatin1Char('"') + *name + QLatin1Char('"') : word;
            i = end - 1;
        } else {
            out += c;
        }
    }
    return result;
}

} // namespace tw::engine::pg
