#pragma once

#include <libpq-fe.h>

#include <QString>

namespace tw::engine::pg {

/// A failed statement's result turned into a sentence the user can act on; store names the server
/// store as it may be shown.
QString describeFailure(const PGresult* result, const QString& store);

/// Why a connection could not be made or was lost, from libpq's own message.
QString describeConnectionFailure(const PGconn* conn, const QString& store);

} // namespace tw::engine::pg
