#include "platform/pg/PgConnection.h"

#include "platform/Driver.h"
#include "platform/Failure.h"
#include "platform/pg/PgErrors.h"
#include "platform/pg/ServerAddress.h"

#include <QByteArray>

#include <libpq-fe.h>
#include <poll.h>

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

bool answered(const detail::ResultHandle& result) {
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

void requireAnswer(PGconn* conn, const detail::ResultHandle& result, const QString& shown,
                   const WrittenValues& written = {}) {
    if (!answered(result)) {
        if (!result || PQstatus(conn) == CONNECTION_BAD) {
            throw EngineError(describeConnectionFailure(conn, shown));
        }
        throw EngineError(describeFailure(result.get(), shown, written));
    }
}

/// A statement's values as libpq takes them.
class BoundValues {
public:
    explicit BoundValues(const std::vector<Variant>& params) {
        m_bytes.reserve(params.size());
        std::vector<bool> absent;
        for (const Variant& v : params) {
            switch (v.kind()) {
            case Variant::Kind::Empty:
            case Variant::Kind::Null:
                m_bytes.emplace_back();
                m_types.push_back(kUntyped);
                absent.push_back(true);
                break;
            case Variant::Kind::Integer:
                m_bytes.push_back(QByteArray::number(static_cast<qlonglong>(v.toInteger())));
                m_types.push_back(kInt8);
                absent.push_back(false);
                break;
            case Variant::Kind::Text:
                m_bytes.push_back(v.toText().toUtf8());
                m_types.push_back(kUntyped);
                absent.push_back(false);
                break;
            }
        }
        // Pointers into the texts only once none of them moves any more.
        for (std::size_t i = 0; i < m_bytes.size(); ++i) {
            m_values.push_back(absent[i] ? nullptr : m_bytes[i].constData());
        }
    }
    int count() const { return static_cast<int>(m_values.size()); }
    const Oid* types() const { return m_types.data(); }
    const char* const* values() const { return m_values.data(); }

private:
    std::vector<QByteArray> m_bytes;
    std::vector<const char*> m_values;
    std::vector<Oid> m_types;
};

const QString kClosed = QStringLiteral("The connection to the server store '%1' has been closed.");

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
    return PgConnection(std::move(conn), shown);
}

PgResult PgConnection::exec(const QString& sql, const std::vector<Variant>& params,
                            const WrittenValues& written) const {
    if (!m_conn) {
        throw EngineError(kClosed.arg(m_shown));
    }
    if (!m_ahead.empty()) {
        return std::move(exchange({{sql, params}}, written).back());
    }
    const QByteArray text = sql.toUtf8();
    const BoundValues bound(params);
    detail::ResultHandle result(PQexecParams(m_conn.get(), text.constData(), bound.count(), bound.types(),
                                             bound.values(), nullptr, nullptr, 0));
    requireAnswer(m_conn.get(), result, m_shown, written);
    return PgResult(std::move(result));
}

PgResult PgConnection::run(const QString& sql, const std::vector<Variant>& params, const WrittenValues& written) const {
    if (inTransaction()) {
        return exec(sql, params, written);
    }
    beginAhead();
    try {
        std::vector<PgResult> answers = exchange({{sql, params}, {QStringLiteral("COMMIT"), {}}}, written);
        return std::move(answers.front());
    } catch (...) {
        // The failed statement left its transaction open on the server, its COMMIT skipped.
        if (m_conn && PQtransactionStatus(m_conn.get()) == PQTRANS_INERROR) {
            const detail::ResultHandle rolledBack(PQexec(m_conn.get(), "ROLLBACK"));
        }
        throw;
    }
}

void PgConnection::sendAhead(const QString& sql, const std::vector<Variant>& params) const {
    if (!m_conn) {
        throw EngineError(kClosed.arg(m_shown));
    }
    m_ahead.push_back({sql, params});
}

void PgConnection::beginAhead(const QString& begin) const {
    sendAhead(begin);
    // Every wait for a lock (a project's, a row's, a table's) ends as the file's busy timeout does.
    sendAhead(QStringLiteral("SELECT set_config('lock_timeout', $1::text, true)"),
              {Variant(QString::number(kBusyTimeoutMs))});
    m_beginAhead = true;
}

bool PgConnection::dropUnsentTransaction() const noexcept {
    if (!m_beginAhead) {
        return false;
    }
    m_ahead.clear();
    m_beginAhead = false;
    return true;
}

std::vector<PgResult> PgConnection::exchange(std::vector<Outgoing> batch, const WrittenValues& written) const {
    std::vector<Outgoing> all = std::move(m_ahead);
    m_ahead.clear();
    m_beginAhead = false;
    const std::size_t firstOwn = all.size();
    for (Outgoing& o : batch) {
        all.push_back(std::move(o));
    }
    PGconn* const c = m_conn.get();
    if (PQenterPipelineMode(c) != 1) {
        throw EngineError(describeConnectionFailure(c, m_shown));
    }
    std::size_t sent = 0;
    for (const Outgoing& o : all) {
        const QByteArray text = o.sql.toUtf8();
        const BoundValues bound(o.params);
        if (PQsendQueryParams(c, text.constData(), bound.count(), bound.types(), bound.values(), nullptr, nullptr, 0) !=
            1) {
            break;
        }
        ++sent;
    }
    std::vector<detail::ResultHandle> results;
    if (PQpipelineSync(c) == 1) {
        for (std::size_t i = 0; i < sent; ++i) {
            detail::ResultHandle result(PQgetResult(c));
            if (!result) {
                break;
            }
            // Each statement's answer is followed by an empty one that closes it.
            while (detail::ResultHandle(PQgetResult(c))) {
            }
            results.push_back(std::move(result));
        }
        while (detail::ResultHandle end{PQgetResult(c)}) {
            if (PQresultStatus(end.get()) == PGRES_PIPELINE_SYNC) {
                break;
            }
        }
    }
    PQexitPipelineMode(c);
    if (results.size() < all.size()) {
        throw EngineError(describeConnectionFailure(c, m_shown));
    }
    std::vector<PgResult> answers;
    for (std::size_t i = 0; i < results.size(); ++i) {
        requireAnswer(c, results[i], m_shown, i >= firstOwn ? written : WrittenValues{});
        if (i >= firstOwn) {
            answers.emplace_back(std::move(results[i]));
        }
    }
    return answers;
}

PgResult PgConnection::describe(const QString& sql) const {
    if (!m_conn) {
        throw EngineError(kClosed.arg(m_shown));
    }
    if (!m_ahead.empty()) {
        exec(QStringLiteral("SELECT 1"));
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

void PgConnection::drainCursors() const {
    // Each one drained lets go of its place in the list.
    while (!m_cursors.empty()) {
        const OpenCursor* const cursor = m_cursors.back();
        cursor->drain();
        dropCursor(*cursor);
    }
}

bool PgConnection::stillConnected() const {
    if (!isOpen() || m_beginAhead || PQtransactionStatus(m_conn.get()) != PQTRANS_IDLE) {
        return isOpen();
    }
    // An idle connection hears from the server only when the server is ending it: why it does,
    // then the end, which may come a moment later. Anything there to read means it is going.
    pollfd pending{PQsocket(m_conn.get()), POLLIN, 0};
    return ::poll(&pending, 1, 0) == 0;
}

bool PgConnection::inTransaction() const {
    if (m_beginAhead) {
        return true;
    }
    if (!m_conn) {
        return false;
    }
    const PGTransactionStatusType status = PQtransactionStatus(m_conn.get());
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

} // namespace tw::engine::pg
