#include "platform/SqliteConnection.h"

#include <QRegularExpression>

namespace tw::engine {

QString quoted(const QString& path) {
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

/// Names the code puts between brackets come from its own constants; refuse any that could
/// close the bracket early rather than quote it wrongly.
QString bracketed(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char(']'))) {
        throw EngineError(QStringLiteral("The name %1 cannot be used for a table or field.").arg(quoted(name)));
    }
    return QLatin1Char('[') + name + QLatin1Char(']');
}

QString sentence(QString text) {
    text = text.trimmed();
    if (!text.endsWith(QLatin1Char('.'))) {
        text += QLatin1Char('.');
    }
    return text;
}

namespace {

struct FieldRange {
    const char* field;
    qint64 low;
    qint64 high;
};

// The widths the schema's CHECK constraints enforce, for messages that name them.
constexpr FieldRange kRanges[] = {
    {"CustErrNum", -32768, 32767},
    {"CustErrMB2", -2147483648LL, 2147483647},
    {"MB21", -2147483648LL, 2147483647},
    {"MB22", -2147483648LL, 2147483647},
    {"MB23", -2147483648LL, 2147483647},
    {"MB24", -2147483648LL, 2147483647},
    {"CustErrEDS", -2147483648LL, 2147483647},
    {"CustErrEF", -2147483648LL, 2147483647},
    {"VBErrorCode", -2147483648LL, 2147483647},
};

QString shownValue(const Variant& v) {
    if (v.isText()) {
        return quoted(v.toText());
    }
    if (v.isInteger()) {
        return v.toText();
    }
    return QStringLiteral("(null)");
}

QString rangeMessage(const QString& field, const WrittenValues& written) {
    for (const FieldRange& r : kRanges) {
        if (field.compare(QLatin1String(r.field), Qt::CaseInsensitive) == 0) {
            const QString rule = QStringLiteral("it must be a whole number from %1 to %2.").arg(r.low).arg(r.high);
            if (const auto v = written.find(field)) {
                return QStringLiteral("The value %1 for field '%2' is out of range: %3")
                    .arg(shownValue(*v), QLatin1String(r.field), rule);
            }
            return QStringLiteral("A value for field '%1' is out of range: %2").arg(QLatin1String(r.field), rule);
        }
    }
    return QStringLiteral("A value for field '%1' is outside the range the store allows.").arg(field);
}

} // namespace

/// Turns an SQLite failure into a sentence the user can act on.
QString describe(int rc, const QString& engineText, const QString& path, const WrittenValues& written) {
    static const QRegularExpression checkRe(QStringLiteral("^CHECK constraint failed: (.+) range$"));
    static const QRegularExpression datatypeRe(QStringLiteral("^cannot store (\\w+) value in (\\w+) column (.+)$"));
    static const QRegularExpression noTableRe(QStringLiteral("^no such table: (?:main\\.)?(.+)$"));
    static const QRegularExpression noColumnRe(QStringLiteral("^no such column: (.+)$"));

    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("The store %1 is in use by another program; try again in a moment.").arg(quoted(path));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("The file %1 is damaged or is not a Trapwise store.").arg(quoted(path));
    case SQLITE_READONLY: {
        const QFileInfo file(path);
        if (!file.isWritable()) {
            return QStringLiteral("The store %1 cannot be changed: the file is read-only.").arg(quoted(path));
        }
        if (rc == SQLITE_READONLY_DIRECTORY || !QFileInfo(file.absolutePath()).isWritable()) {
            return QStringLiteral("The store %1 cannot be changed: its folder %2 is read-only.")
                .arg(quoted(path), quoted(file.absolutePath()));
        }
        return QStringLiteral("The store %1 cannot be changed: the file or its folder is read-only.").arg(quoted(path));
    }
    case SQLITE_CANTOPEN:
        return QStringLiteral("The store %1 could not be opened; check that it exists and that you may read and "
                              "write it and its folder.")
            .arg(quoted(path));
    case SQLITE_FULL:
        return QStringLiteral("The disk holding the store %1 is full; free some space and try again.")
            .arg(quoted(path));
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("You are not allowed to use the store %1.").arg(quoted(path));
    case SQLITE_IOERR:
        return QStringLiteral("Reading or writing the store %1 failed (%2); check the disk and try again.")
            .arg(quoted(path), engineText);
    case SQLITE_CONSTRAINT: {
        if (rc == SQLITE_CONSTRAINT_CHECK) {
            const auto m = checkRe.match(engineText);
            if (m.hasMatch()) {
                return rangeMessage(m.captured(1), written);
            }
        }
        if (rc == SQLITE_CONSTRAINT_DATATYPE) {
            const auto m = datatypeRe.match(engineText);
            if (m.hasMatch()) {
                const QString column = m.captured(3);
                const QString field = column.mid(column.lastIndexOf(QLatin1Char('.')) + 1);
                const QString needs = m.captured(2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0
                                          ? QStringLiteral("a whole number")
                                          : QStringLiteral("a text");
                if (const auto v = written.find(field)) {
                    return QStringLiteral("The field '%1' needs %2; %3 is not one.").arg(field, needs, shownValue(*v));
                }
                return QStringLiteral("The field '%1' needs %2.").arg(field, needs);
            }
        }
        return QStringLiteral("The row breaks a rule of the store: %1").arg(sentence(engineText));
    }
    default:
        break;
    }
    if (const auto m = noTableRe.match(engineText); m.hasMatch()) {
        return QStringLiteral("The store %1 has no table '%2'.").arg(quoted(path), m.captured(1));
    }
    if (const auto m = noColumnRe.match(engineText); m.hasMatch()) {
        return QStringLiteral("Item not found in this collection: there is no field named '%1'.").arg(m.captured(1));
    }
    return QStringLiteral("The database engine reported: %1").arg(sentence(engineText));
}

} // namespace tw::engine
