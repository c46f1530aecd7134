#pragma once

#include <memory>

// libpq's handles, declared as libpq declares them, so that no header outside the driver's sources
// needs <libpq-fe.h>.
struct pg_conn;
struct pg_result;
struct _PQconninfoOption;

namespace tw::engine::pg::detail {

struct ConnectionCloser {
    void operator()(pg_conn* conn) const noexcept;
};
struct ResultClearer {
    void operator()(pg_result* result) const noexcept;
};
struct ConninfoFreer {
    void operator()(_PQconninfoOption* options) const noexcept;
};

using ConnHandle = std::unique_ptr<pg_conn, ConnectionCloser>;
using ResultHandle = std::unique_ptr<pg_result, ResultClearer>;
using ConninfoHandle = std::unique_ptr<_PQconninfoOption, ConninfoFreer>;

} // namespace tw::engine::pg::detail
