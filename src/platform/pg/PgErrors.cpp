/*
 * Turns libpq failures into sentences for a user. describeFailure chooses by the result's
 * SQLSTATE, passing refused values to rangeMessage and kindMessage and ending in a general
 * sentence for states it doesn't know. describeConnectionFailure serves failures that have no
 * usable result and works from the connection's message instead. Several branches read names out
 * of the server's English wording and fall back when it doesn't match.
 */
#include "platform/pg/PgErrors.h"

#include "platform/ValueMessages.h"
#include "platform/pg/ServerAddress.h"

#include <QRegularExpression>

namespace tw::engine::pg {

namespace {

QString quoted(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// libpq gives a null pointer for a field the result lacks; that becomes an empty string, which
// later tests rely on.
QString field(const PGresult* result, int code) {
    const char* value = PQresultErrorField(result, code);
    return value == nullptr ? QString() : QString::fromUtf8(value);
}

QString sentence(QString text) {
    text = text.trimmed();
    // Avoids a doubled full stop; an empty text stays empty.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.'))) {
        text += QLatin1Char('.');
    }
    return text;
}

/// libpq's messages carry the server's severity, at their start or after the socket they failed on,
/// and may run over several lines; the first line says it.
QString firstLine(const char* message) {
    QString text = QString::fromUtf8(message).trimmed();
    text = text.section(QLatin1Char('\n'), 0, 0);
    static const QRegularExpression severity(QStringLiteral("\\b(FATAL|ERROR):\\s+"));
    // Takes out the severity wherever it stands: "failed: FATAL:  no such role" becomes "failed:
    // no such role".
    return text.remove(severity);
}

} // namespace

QString describeFailure(const PGresult* result, const QString& store, const WrittenValues& written) {
    if (result == nullptr) {
        return QStringLiteral("The server store %1 did not answer.").arg(quoted(store));
    }
    const QString state = field(result, PG_DIAG_SQLSTATE);
    const QString primary = field(result, PG_DIAG_MESSAGE_PRIMARY);
    // Check violation. The six characters of " range" are cut off, so "MB21 range" gives the field
    // MB21; a check named otherwise falls through to the general sentence at the end.
    if (state == QLatin1String("23514")) {
        // The schema names each check "<field> range".
        QString constraint = field(result, PG_DIAG_CONSTRAINT_NAME);
        if (constraint.endsWith(QLatin1String(" range"))) {
            constraint.chop(6);
            return rangeMessage(constraint, written);
        }
    }
    if (state == QLatin1String("22P02")) {
        // A bound text that is no number names no column: the field is the one it was written to.
        static const QRegularExpression notNumber(
            QStringLiteral("^invalid input syntax for type (?:bigint|integer|smallint): \"(.*)\"$"));
        if (const auto m = notNumber.match(primary); m.hasMatch()) {
            // Searches the written values for the text the server quoted: for "12a" written to
            // MB21 it returns MB21. When two fields hold the same text, the first is named.
            if (const auto field = written.fieldOfText(m.captured(1))) {
                return kindMessage(*field, true, written);
            }
        }
    }
    // The statement that failed earlier holds the real cause; this state merely reports that the
    // transaction is blocked by it.
    if (state == QLatin1String("25P02")) {
        return QStringLiteral("A statement of this transaction has failed: the store takes nothing more of it until it "
                              "is rolled back.");
    }
    if (state == QLatin1String("23505")) {
        return QStringLiteral("Another row of the project already holds that error number.");
    }
    if (state == QLatin1String("42P01")) {
        static const QRegularExpression relation(QStringLiteral("^relation \"(.+)\" does not exist$"));
        const auto m = relation.match(primary);
        // When the wording doesn't match, the server's whole message takes the place of the name.
        return QStringLiteral("The store %1 has no table '%2'.")
            .arg(quoted(store), m.hasMatch() ? m.captured(1) : primary);
    }
    if (state == QLatin1String("42703")) {
        // The quotes are optional because the server writes a qualified column, such as t.x,
        // without them. The form 'column "x" of relation "t" does not exist' doesn't match and is
        // shown whole.
        static const QRegularExpression column(QStringLiteral("^column \"?([^\"]+)\"? does not exist$"));
        const auto m = column.match(primary);
        return QStringLiteral("Item not found in this collection: there is no field named '%1'.")
            .arg(m.hasMatch() ? m.captured(1) : primary);
    }
    // Serialization failure, deadlock and lock not available. The last is what the lock_timeout
    // set by PgConnection::beginAhead leads to.
    if (state == QLatin1String("40001") || state == QLatin1String("40P01") || state == QLatin1String("55P03")) {
        return QStringLiteral("The store %1 is in use by another program; try again in a moment.").arg(quoted(store));
    }
    if (state == QLatin1String("42501")) {
        return QStringLiteral("You are not allowed to do this on the store %1: %2")
            .arg(quoted(store), sentence(primary));
    }
    if (state == QLatin1String("53100")) {
        return QStringLiteral("The disk holding the store %1 is full; free some space and try again.")
            .arg(quoted(store));
    }
    // Class 08 is connection exceptions. An empty state means the server sent no code, as when
    // libpq made the result itself; the primary message may then be missing too, so libpq's full
    // text is used.
    if (state.startsWith(QLatin1String("08")) || state.isEmpty()) {
        const QString text = primary.isEmpty() ? firstLine(PQresultErrorMessage(result)) : primary;
        return QStringLiteral("The connection to the server store %1 failed: %2").arg(quoted(store), sentence(text));
    }
    return QStringLiteral("The database engine reported: %1").arg(sentence(primary));
}

QString describeConnectionFailure(const PGconn* conn, const QString& store, const QString& address) {
    // libpq returns no connection object when it can't allocate one, so there is no message to
    // read. Otherwise the message may repeat parts of the address, hence the pass through
    // withoutSecrets before it is shown.
    const QString reason =
        conn == nullptr ? QStringLiteral("out of memory") : withoutSecrets(firstLine(PQerrorMessage(conn)), address);
    return QStringLiteral("The server store %1 could not be reached: %2").arg(quoted(store), sentence(reason));
}

} // namespace tw::engine::pg
