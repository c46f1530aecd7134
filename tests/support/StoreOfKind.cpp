/*
 * Makes an empty store of either kind and sets the environment variable named by kStoreEnvironment
 * to match. StoreOfKind and StoreChoice each save that variable when made and put it back when
 * destroyed, so where they overlap they must go in reverse order of making, or an older value
 * replaces a newer one.
 */
#include "support/StoreOfKind.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgMaintenance.h"
#include "store/Schema.h"
#include "store/StoreLocation.h"
#include "store/StoreState.h"
#include "support/ServerTest.h"

#include <QDir>
#include <QRandomGenerator>

namespace tw::test {

void PrintTo(StoreKind kind, std::ostream* os) {
    *os << (kind == StoreKind::File ? "File" : "Server");
}

std::string storeKindName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::File ? "File" : "Server";
}

StoreOfKind::StoreOfKind(StoreKind kind, const QString& folder) : m_kind(kind) {
    const QByteArray name = kStoreEnvironment.toLatin1();
    // qgetenv returns an empty array both for an unset variable and for one set to nothing; the
    // flag lets the destructor tell them apart.
    m_hadChoice = qEnvironmentVariableIsSet(name.constData());
    m_oldChoice = qgetenv(name.constData());
    if (kind == StoreKind::File) {
        qunsetenv(name.constData());
        m_address = QDir(folder).absoluteFilePath(kStoreFileName);
        createStore(m_address);
        return;
    }
    // Letters and digits only: the name goes into the text of CREATE DATABASE.
    m_database = QStringLiteral("tw_%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    engine::pg::PgConnection::open(testServerAddress())
        .exec(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8'").arg(m_database));
    m_address = addressOfDatabase(testServerAddress(), m_database);
    // The tables need a connection to the new database itself, as a PostgreSQL connection cannot
    // change its database.
    createServerStore(engine::pg::PgConnection::open(m_address));
    qputenv(name.constData(), m_address.toUtf8());
}

StoreOfKind::~StoreOfKind() {
    const QByteArray name = kStoreEnvironment.toLatin1();
    if (m_hadChoice) {
        qputenv(name.constData(), m_oldChoice);
    } else {
        qunsetenv(name.constData());
    }
    // Empty for a file store, whose file is left to the owner of the folder.
    if (!m_database.isEmpty()) {
        try {
            engine::pg::PgConnection::open(testServerAddress())
                .exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_database));
        } catch (const std::exception& e) {
            // Caught here because an exception leaving a destructor would end the whole test
            // program.
            ADD_FAILURE() << "the test database could not be dropped: " << e.what();
        }
    }
}

StoreChoice::StoreChoice(const QString& choice) {
    const QByteArray name = kStoreEnvironment.toLatin1();
    m_had = qEnvironmentVariableIsSet(name.constData());
    m_old = qgetenv(name.constData());
    choose(choice);
}

StoreChoice::~StoreChoice() {
    const QByteArray name = kStoreEnvironment.toLatin1();
    if (m_had) {
        qputenv(name.constData(), m_old);
    } else {
        qunsetenv(name.constData());
    }
}

// Saves nothing itself, so after several calls the destructor still restores what the constructor
// found.
void StoreChoice::choose(const QString& choice) {
    const QByteArray name = kStoreEnvironment.toLatin1();
    if (choice.isEmpty()) {
        qunsetenv(name.constData());
    } else {
        qputenv(name.constData(), choice.toUtf8());
    }
}

} // namespace tw::test
