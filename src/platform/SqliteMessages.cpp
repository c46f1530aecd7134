/*
 * Turns SQLite failures into sentences for the user and holds the small text helpers used for
 * that. describe() first goes by the result code, and reads the engine's English text only where
 * the code says too little. Its patterns depend on SQLite's wording: text that matches none of
 * them still ends in a general sentence that carries it along.
 */
#include "platform/SqliteConnection.h"
#include "platform/ValueMessages.h"

#include <QRegularExpression>

namespace tw::engine {

QString quoted(const QString& path) {
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

/// Names the code puts between brackets come from its own constants; refuse any that could
/// close the bracket early rather than quote it wrongly.
QString bracketed(const QString& name) {
    // Bracket quoting has no escape for the closing bracket: "a]b" would become "[a]b]" and end
    // after the a.
    if (name.isEmpty() || name.contains(QLatin1Char(']'))) {
        throw EngineError(QStringLiteral("The name %1 cannot be used for a table or field.").arg(quoted(name)));
    }
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// Adds the full stop only where it is missing, so engine text can close a message: "disk full "
// gives "disk full.".
QString sentence(QString text) {
    text = text.trimmed();
    if (!text.endsWith(QLatin1Char('.'))) {
        text += QLatin1Char('.');
    }
    return text;
}

QString oneStatementOnly() {
    return QStringLiteral("Only one statement can be run at a time.");
}

QString wrongValueCount(int needed, std::size_t given) {
    return QStringLiteral("The query needs %1 values but was given %2.")
        .arg(needed)
        .arg(static_cast<qulonglong>(given));
}

/// Turns an SQLite failure into a sentence the user can act on.
QString describe(int rc, const QString& engineText, const QString& path, const WrittenValues& written) {
    // Static, so the patterns are compiled once, at the first failure. This one takes "CustErrNum"
    // out of "CHECK constraint failed: CustErrNum range", so it relies on constraints being named
    // that way.
    static const QRegularExpression checkRe(QStringLiteral("^CHECK constraint failed: (.+) range$"));
    static const QRegularExpression datatypeRe(QStringLiteral("^cannot store (\\w+) value in (\\w+) column (.+)$"));
    static const QRegularExpression noTableRe(QStringLiteral("^no such table: (?:main\\.)?(.+)$"));
    static const QRegularExpression noColumnRe(QStringLiteral("^no such column: (.+)$"));

    // The low byte is the primary code, so extended codes reach their family's case:
    // SQLITE_READONLY_DIRECTORY, 1544, gives 8, which is SQLITE_READONLY. Inside the cases rc
    // still holds the full code.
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
        // SQLite creates its journal beside the store, so a writable file in a read-only folder
        // still cannot be changed.
        if (rc == SQLITE_READONLY_DIRECTORY || !QFileInfo(file.absolutePath()).isWritable()) {
            return QStringLiteral("The store %1 cannot be changed: its folder %2 is read-only.")
                .arg(quoted(path), quoted(file.absolutePath()));
        }
        // Reached when both look writable now, so neither can be named as the cause.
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
        // Comes from strict tables. "cannot store TEXT value in INTEGER column T.F" yields the
        // column kind INTEGER and the field F.
        if (rc == SQLITE_CONSTRAINT_DATATYPE) {
            const auto m = datatypeRe.match(engineText);
            if (m.hasMatch()) {
                const QString column = m.captured(3);
                // Without a dot lastIndexOf gives -1, so the cut starts at 0 and keeps the whole
                // name.
                const QString field = column.mid(column.lastIndexOf(QLatin1Char('.')) + 1);
                return kindMessage(field, m.captured(2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0,
                                   written);
            }
        }
        // Also takes the CHECK and datatype failures whose text did not match above, besides rules
        // such as UNIQUE and NOT NULL.
        return QStringLiteral("The row breaks a rule of the store: %1").arg(sentence(engineText));
    }
    default:
        break;
    }
    // An unknown table or field comes with the general error code, so only the wording tells them
    // apart. A leading "main." is dropped from the table's name.
    if (const auto m = noTableRe.match(engineText); m.hasMatch()) {
        return QStringLiteral("The store %1 has no table '%2'.").arg(quoted(path), m.captured(1));
    }
    if (const auto m = noColumnRe.match(engineText); m.hasMatch()) {
        return QStringLiteral("Item not found in this collection: there is no field named '%1'.").arg(m.captured(1));
    }
    return QStringLiteral("The database engine reported: %1").arg(sentence(engineText));
}

} // namespace tw::engine
