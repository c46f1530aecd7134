/*
 * Gives libpq's connections, results and option lists back through libpq's own calls when the
 * unique_ptr handles holding them let go.
 */
#include "platform/pg/PgHandles.h"

#include <libpq-fe.h>

namespace tw::engine::pg::detail {

void ConnectionCloser::operator()(pg_conn* conn) const noexcept {
    PQfinish(conn);
}

void ResultClearer::operator()(pg_result* result) const noexcept {
    PQclear(result);
}

void ConninfoFreer::operator()(_PQconninfoOption* options) const noexcept {
    PQconninfoFree(options);
}

} // namespace tw::engine::pg::detail
