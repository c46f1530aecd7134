#pragma once

#include "platform/WrittenValues.h"

#include <libpq-fe.h>

#include <QString>

namespace tw::engine::pg {

/// A failed statement's result turned into a sentence the user can act on; store names the server
/// store as it may be shown, and a refused value is named from what was written.
QString describeFailure(const PGresult* result, const QString& store, const WrittenValues& written = {});

/// Why a connection could not be made or was lost, from libpq's own message, with every secret of
/// address (the one given to libpq, when known) taken out.
QString describeConnectionFailure(const PGconn* conn, const QString& store, const QString& address = {});

} // namespace tw::engine::pg
