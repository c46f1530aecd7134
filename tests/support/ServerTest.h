#pragma once

#include "platform/pg/PgConnection.h"
#include "support/TempDirTest.h"

#include <QString>

#include <optional>

namespace tw::test {

/// The test server's address, from TRAPWISE_TEST_SERVER (CTest sets it for the server tests).
QString testServerAddress();

/// The address with its database replaced.
QString addressOfDatabase(const QString& address, const QString& database);

/// A TempDirTest that also gets a fresh, empty database of its own on the test server, dropped at
/// the end however the test went.
class ServerTest : public TempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// The test's own database.
    const QString& database() const { return m_address; }
    /// A new connection to it.
    engine::pg::PgConnection connect() const { return engine::pg::PgConnection::open(m_address); }
    /// The database with both tables, empty.
    QString makeServerStore();

private:
    QString m_name;
    QString m_address;
};

} // namespace tw::test
