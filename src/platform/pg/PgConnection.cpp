#include "platform/pg/PgConnection.h"

#include "platform/Driver.h"
#include "platform/Failure.h"
#include "platform/pg/PgErrors.h"
#include "platform/pg/ServerAddress.h"

#include <QByteArray>

#include <libpq-fe.h>

namespace tw::engine::pg {

namespace {

// Type numbers of pg_type for the values the program binds.
constexpr Oid kInt8 = 20;
// Texts go untyped, so that the server takes the type of the column they meet: a text typed as
// such would turn a comparison with a case-insensitive column into a case-sensitive one.
constexpr Oid kUntyped = 0;

void ignoreNotice(void*, const char*) {}

} // namespace

namespace {

void requireAnswer(PGconn* conn, const detail::ResultHandle& result, const QString& shown,
                   const WrittenValues& written = {}) {
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        if (!result || PQstatus(conn) == CONNECTION_BAD) {
            throw EngineError(describeConnectionFailure(conn, shown));
        }
        throw EngineError(describeFailure(result.get(), shown, written));
    }
}

} // namespace

PgConnection PgConnection::open(const QString& address) {
    const QString shown = shownAddress(address);
    const QByteArray expanded = address.toUtf8();
    // The address is expanded first; the settings after it override what it says of them.
    const char* const keywords[] = {"dbname", "client_encoding", "fallback_application_name", nullptr};
    const char* const values[] = {expanded.constData(), "UTF8", "trapwise", nullptr};
    detail::ConnHandle conn(PQconnectdbParams(keywords, values, 1));
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) {
        throw EngineError(describeConnectionFailure(conn.get(), shown, address));
    }
    // Notices such as "already exists, skipping" are no failure and belong on no terminal.
    PQsetNoticeProcessor(conn.get(), ignoreNotice, nullptr);
    PgConnection opened(std::move(conn), shown);
    // Every wait for a lock (a project's, a row's, a table's) ends as the file's busy timeout does.
    opened.exec(QStringLiteral("SELECT set_config('lock_timeout', $1::text, false)"),
                {Variant(QString::number(kBusyTimeoutMs))});
    return opened;
}

PgResult PgConnection::exec(const QString& sql, const std::vector<Variant>& params,
                            const WrittenValues& written) const {
    if (!m_conn) {
        throw EngineError(QStringLiteral("The connection to the server store '%1' has been closed.").arg(m_shown));
    }
    const QByteArray text = sql.toUtf8();
    std::vector<QByteArray> bound;
    std::vector<const char*> values;
    std::vector<Oid> types;
    bound.reserve(params.size());
    for (const Variant& v : params) {
        switch (v.kind()) {
        case Variant::Kind::Empty:
        case Variant::Kind::Null:
            bound.emplace_back();
            values.push_back(nullptr);
            types.push_back(kUntyped);
            break;
        case Variant::Kind::Integer:
            bound.push_back(QByteArray::number(static_cast<qlonglong>(v.toInteger())));
            values.push_back(bound.back().constData());
            types.push_back(kInt8);
            break;
        case Variant::Kind::Text:
            bound.push_back(v.toText().toUtf8());
            values.push_back(bound.back().constData());
            types.push_back(kUntyped);
            break;
        }
    }
    detail::ResultHandle result(PQexecParams(m_conn.get(), text.constData(), static_cast<int>(params.size()),
                                             types.data(), values.data(), nullptr, nullptr, 0));
    requireAnswer(m_conn.get(), result, m_shown, written);
    return PgResult(std::move(result));
}

PgResult PgConnection::describe(const QString& sql) const {
    if (!m_conn) {
        throw EngineError(QStringLiteral("The connection to the server store '%1' has been closed.").arg(m_shown));
    }
    // The unnamed statement, which the next statement of any kind replaces.
    const detail::ResultHandle prepared(PQprepare(m_conn.get(), "", sql.toUtf8().constData(), 0, nullptr));
    requireAnswer(m_conn.get(), prepared, m_shown);
    detail::ResultHandle described(PQdescribePrepared(m_conn.get(), ""));
    requireAnswer(m_conn.get(), described, m_shown);
    return PgResult(std::move(described));
}

bool PgConnection::isOpen() const {
    return m_conn != nullptr && PQstatus(m_conn.get()) != CONNECTION_BAD;
}

bool PgConnection::inTransaction() const {
    if (!m_conn) {
        return false;
    }
    const PGTransactionStatusType status = PQtransactionStatus(m_conn.get());
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

} // namespace tw::engine::pg
