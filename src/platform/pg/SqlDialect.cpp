#include "platform/pg/SqlDialect.h"

#include "platform/Failure.h"
#include "platform/StoreShape.h"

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

QString serverSql(const QString& fileSql) {
    QString out;
    out.reserve(fileSql.size() + 8);
    const qsizetype n = fileSql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = fileSql[i];
        if (c == QLatin1Char('\'')) {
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
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = fileSql.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0) {
                refuse(QStringLiteral("a name in brackets is not closed"), fileSql);
            }
            const QString name = fileSql.mid(i + 1, end - i - 1);
            if (name.isEmpty() || name.contains(QLatin1Char('"'))) {
                refuse(QStringLiteral("the name '%1' cannot be quoted").arg(name), fileSql);
            }
            out += QLatin1Char('"') + storeName(name).value_or(name) + QLatin1Char('"');
            i = end;
        } else if (c == QLatin1Char('"')) {
            refuse(QStringLiteral("names go in brackets"), fileSql);
        } else if (c == QLatin1Char('?')) {
            if (i + 1 >= n || !fileSql[i + 1].isDigit()) {
                refuse(QStringLiteral("every bound value is numbered, as ?1"), fileSql);
            }
            qsizetype end = i + 1;
            while (end < n && fileSql[end].isDigit()) {
                ++end;
            }
            out += QLatin1Char('$') + fileSql.mid(i + 1, end - i - 1);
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
    return out;
}

} // namespace tw::engine::pg
