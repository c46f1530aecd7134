#pragma once

#include <QString>

// A server store is named by a libpq connection string ("service=trapwise", "host=db dbname=x")
// or URI ("postgresql://db/x"); anything else names a folder or a file.
namespace tw::engine::pg {

/// True when text names a server rather than a folder or file.
bool isServerAddress(const QString& text);

/// The address as it may be shown, logged or kept: every setting of it except the password,
/// rebuilt through libpq's own parser. An address libpq cannot read shows as a fixed phrase, since
/// its text might hold a password in a form that cannot be told apart.
QString shownAddress(const QString& address);

/// A text of libpq's about address (a failure to read or reach it) with every secret it might quote
/// taken out: the values of the secret settings, the address itself and, for an address libpq cannot
/// read, every quoted piece of it, each left as "…".
QString withoutSecrets(const QString& libpqText, const QString& address);

} // namespace tw::engine::pg
