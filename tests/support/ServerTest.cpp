/*
 * Gives a test a database of its own on a PostgreSQL server. SetUp creates it under a random name
 * through the configured address, then derives the test's address by swapping in that name.
 * TearDown goes back through the configured address, because a database cannot be dropped over a
 * connection to itself.
 */
#include "support/ServerTest.h"

#include "platform/pg/PgHandles.h"
#include "platform/pg/PgMaintenance.h"

#include <QRandomGenerator>
#include <QStringList>

#include <libpq-fe.h>

namespace tw::test {

QString testServerAddress() {
    const QString given = qEnvironmentVariable("TRAPWISE_TEST_SERVER");
    return given.isEmpty() ? QStringLiteral(TRAPWISE_TEST_SERVER_ADDRESS) : given;
}

QString addressOfDatabase(const QString& address, const QString& database) {
    char* error = nullptr;
    // A string libpq cannot parse gives null here, and the loop below then adds nothing, leaving
    // only the dbname pair.
    const engine::pg::detail::ConninfoHandle options(PQconninfoParse(address.toUtf8().constData(), &error));
    if (error != nullptr) {
        PQfreemem(error);
    }
    QStringList pairs;
    for (const PQconninfoOption* o = options ? options.get() : nullptr; o != nullptr && o->keyword != nullptr; ++o) {
        // Options without a value are left out, so libpq's own defaults still apply to them.
        if (o->val != nullptr && qstrcmp(o->keyword, "dbname") != 0) {
            pairs << QStringLiteral("%1='%2'").arg(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
        }
    }
    pairs << QStringLiteral("dbname='%1'").arg(database);
    return pairs.join(QLatin1Char(' '));
}

void ServerTest::SetUp() {
    TempDirTest::SetUp();
    // Letters and digits only: the name goes into the text of CREATE DATABASE.
    m_name = QStringLiteral("tw_%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    const engine::pg::PgConnection admin = engine::pg::PgConnection::open(testServerAddress());
    admin.exec(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8'").arg(m_name));
    m_address = addressOfDatabase(testServerAddress(), m_name);
}

void ServerTest::TearDown() {
    // Empty when SetUp ended before choosing a name.
    if (!m_name.isEmpty()) {
        try {
            const engine::pg::PgConnection admin = engine::pg::PgConnection::open(testServerAddress());
            // FORCE ends connections the test left open, which would otherwise make the drop fail.
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_name));
        } catch (const std::exception& e) {
            // Reported, not rethrown, so that the base TearDown below still runs.
            ADD_FAILURE() << "the test database could not be dropped: " << e.what();
        }
    }
    TempDirTest::TearDown();
}

QString ServerTest::makeServerStore() {
    createServerStore(connect());
    return m_address;
}

} // namespace tw::test
