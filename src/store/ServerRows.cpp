/*
 * Looks up and saves handler rows over a connection the caller has opened. A save resolves the
 * typed project to its stored spelling, looks for the row of that project and number, and then
 * inserts, updates or reports the number as taken. The order matters: the project's lock comes
 * before the first read, and the look-up and the write share one transaction that only the commit
 * at the end makes lasting. The look-ups take no lock of their own and can be called alone.
 */
#include "store/ServerRows.h"

#include "platform/Failure.h"
#include "platform/pg/PgTransaction.h"
#include "platform/pg/SqlDialect.h"
#include "store/CustomErrorQueries.h"

namespace tw::serverrows {

namespace {

// The column's type compares without regard to the case of ASCII letters.
const QString kSameProject = QStringLiteral("\"Project\" = $1");

// The first field that matches without regard to case wins. A missing field throws instead of
// giving null, and saveRow asks before it opens its transaction, so an incomplete row stops the
// save early.
Variant valueOf(const RowValues& row, const QString& name) {
    for (const auto& [field, value] : row) {
        if (field.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    throw EngineError(QStringLiteral("The row to save has no field '%1'.").arg(name));
}

/// Field names come from the program's own list; refuse any that could end the quoting early.
QString quotedName(const QString& name) {
    // A name cannot be bound as a parameter, so it becomes part of the statement's text; an empty
    // one would give "", which PostgreSQL rejects.
    if (name.isEmpty() || name.contains(QLatin1Char('"'))) {
        throw EngineError(QStringLiteral("The name '%1' cannot be used for a field.").arg(name));
    }
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Numbers are given out downwards from 32767. A null lowest (no numbers yet) gives 32767, a lowest
// of 32760 gives 32759, and at -32768 the range is used up, so there is no next number.
std::optional<std::int64_t> below(const Variant& lowest) {
    if (lowest.isNull()) {
        return 32767;
    }
    const std::int64_t n = lowest.toInteger();
    if (n <= -32768) {
        return std::nullopt;
    }
    return n - 1;
}

} // namespace

Variant lowestNumber(const engine::pg::PgConnection& conn, const Variant& project) {
    // The window's own look-up, carried over.
    const engine::Query q = queries::lowestNumber(project);
    // The cell is read without a look at the row count, so the query must give a row even for a
    // project without numbers, with null in it.
    return conn.exec(engine::pg::serverSql(q.sql), q.params).value(0, 0);
}

QStringList projectList(const engine::pg::PgConnection& conn) {
    // DISTINCT ON keeps the first row of each project in the ORDER BY order, so the number as
    // second key decides the spelling: with "Alpha" at 32767 and "ALPHA" at 32766, the list shows
    // "ALPHA".
    const engine::pg::PgResult r =
        conn.exec(QStringLiteral("SELECT DISTINCT ON (\"Project\") \"Project\" FROM \"Custom Error Numbers\" "
                                 "WHERE \"Project\" IS NOT NULL ORDER BY \"Project\", \"CustErrNum\""));
    QStringList names;
    for (int i = 0; i < r.rowCount(); ++i) {
        names << r.value(i, 0).toText();
    }
    return names;
}

Variant storedSpelling(const engine::pg::PgConnection& conn, const Variant& project) {
    const Variant bound = queries::boundProject(project);
    // The row with the lowest number decides, as in projectList, so a typed name resolves to the
    // spelling the list shows.
    const engine::pg::PgResult r = conn.exec(QStringLiteral("SELECT \"Project\" FROM \"Custom Error Numbers\" WHERE ") +
                                                 kSameProject + QStringLiteral(" ORDER BY \"CustErrNum\" LIMIT 1"),
                                             {bound});
    return r.rowCount() > 0 ? r.value(0, 0) : bound;
}

SaveResult saveRow(const engine::pg::PgConnection& conn, const RowValues& row, bool newHandler,
                   const std::function<void()>& betweenLookUpAndWrite) {
    const Variant typed = valueOf(row, QStringLiteral("Project"));
    const Variant number = valueOf(row, QStringLiteral("CustErrNum"));
    const QString procedure = valueOf(row, QStringLiteral("CustFunctionName")).toText();

    engine::pg::PgTransaction transaction(conn);
    // Taken before the first read, so that a save waiting here looks up its row only after the
    // save that holds the lock has ended.
    const engine::pg::ProjectLock lock(transaction, queries::boundProject(typed).toText());
    const Variant project = storedSpelling(conn, typed);

    // ctid is the place of the row's current version, fetched as text so that it can be bound
    // again in the UPDATE. It serves only within this transaction, since an update gives a row a
    // new one. A null number equals nothing, so such a row goes to the INSERT.
    const engine::pg::PgResult found =
        conn.exec(QStringLiteral("SELECT ctid::text, \"CustFunctionName\" FROM \"Custom Error Numbers\" WHERE ") +
                      kSameProject + QStringLiteral(" AND \"CustErrNum\" = $2 LIMIT 1"),
                  {project, number});
    if (betweenLookUpAndWrite) {
        betweenLookUpAndWrite();
    }

    QStringList names;
    std::vector<Variant> values;
    for (const auto& [field, value] : row) {
        names << quotedName(field);
        // The stored spelling replaces the typed one: "alpha" is saved as "Alpha" when the project
        // is held that way, so one project does not gather several spellings.
        values.push_back(field.compare(QLatin1String("Project"), Qt::CaseInsensitive) == 0 ? project : value);
    }
    if (found.rowCount() == 0) {
        QStringList marks;
        for (qsizetype i = 0; i < names.size(); ++i) {
            marks << QStringLiteral("$%1").arg(i + 1);
        }
        conn.exec(QStringLiteral("INSERT INTO \"Custom Error Numbers\" (%1) VALUES (%2)")
                      .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                  values);
    } else {
        const Variant holder = found.value(0, 1);
        const QString holderName = holder.isNull() ? QString() : holder.toText();
        // A holder whose name differs only in case is the same procedure, and its row is updated.
        // A null holder counts as an empty name. When newHandler is false the holder is not
        // compared at all.
        if (newHandler && holderName.compare(procedure, Qt::CaseInsensitive) != 0) {
            SaveResult taken;
            taken.outcome = SaveResult::Outcome::NumberTaken;
            taken.holder = holderName;
            taken.next = below(lowestNumber(conn, project));
            return taken; // the transaction rolls back and the lock goes with it
        }
        QStringList sets;
        for (qsizetype i = 0; i < names.size(); ++i) {
            sets << QStringLiteral("%1 = $%2").arg(names[i]).arg(i + 1);
        }
        // The ctid goes after the field values, so its mark is one past theirs: with 14 fields it
        // is $15.
        values.push_back(found.value(0, 0));
        conn.exec(QStringLiteral("UPDATE \"Custom Error Numbers\" SET %1 WHERE ctid = $%2::tid")
                      .arg(sets.join(QStringLiteral(", ")))
                      .arg(names.size() + 1),
                  values);
    }
    transaction.commit();
    return {};
}

} // namespace tw::serverrows
