#include "platform/Engine.h"
#include "store/StoreState.h"
#include "support/ServerTest.h"

#include <QProcess>

#include <map>
#include <memory>
#include <set>

namespace tw::test {
namespace {

/// One user in a process of its own, driven line by line.
class User {
public:
    User(const QString& program, const QStringList& args) { m_process.start(program, args); }
    ~User() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    void send(const QString& command) {
        m_process.write(command.toUtf8());
        m_process.write("\n");
    }
    /// The next line printed, or "<none>" and the errors when none comes within a generous bound.
    QString next() {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(60000)) {
                return QStringLiteral("<none> ") + QString::fromLocal8Bit(m_process.readAllStandardError());
            }
        }
        return QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

enum class Engine { File, Server };

void PrintTo(Engine e, std::ostream* os) {
    *os << (e == Engine::File ? "File" : "Server");
}

using Rows = std::multimap<std::int64_t, QString>;

class ConcurrentNumberingTest : public ServerTest, public ::testing::WithParamInterface<Engine> {
protected:
    /// The store of the engine under test, empty; and the program that saves into it.
    void makeStoreUnderTest() {
        if (GetParam() == Engine::File) {
            m_store = makeStore();
            m_program = QStringLiteral(TRAPWISE_SAVE_PAIR_EXE);
        } else {
            m_store = makeServerStore();
            m_program = QStringLiteral(TRAPWISE_SERVER_SAVE_EXE);
        }
    }

    /// Every row of the project: number → procedure, every number as often as it is held.
    Rows rowsOf(const QString& project) {
        Rows rows;
        if (GetParam() == Engine::File) {
            engine::Database db = engine::Database::open(m_store);
            engine::Recordset rs = db.OpenRecordset(engine::Query::readOnly(
                QStringLiteral("SELECT [CustErrNum], [CustFunctionName] FROM [Custom Error Numbers] "
                               "WHERE [Project] = ?1"),
                {Variant(project)}));
            for (; !rs.AtEOF(); rs.MoveNext()) {
                rows.emplace(rs.Field(QStringLiteral("CustErrNum")).toInteger(),
                             rs.Field(QStringLiteral("CustFunctionName")).toText());
            }
        } else {
            const engine::pg::PgResult r =
                connect().exec(QStringLiteral("SELECT \"CustErrNum\", \"CustFunctionName\" FROM "
                                              "\"Custom Error Numbers\" WHERE lower(\"Project\") = lower($1)"),
                               {Variant(project)});
            for (int i = 0; i < r.rowCount(); ++i) {
                rows.emplace(r.value(i, 0).toInteger(), r.value(i, 1).toText());
            }
        }
        return rows;
    }

    QString m_store;
    QString m_program;
};

// Each user types the project in a spelling of their own, as people do.
TEST_P(ConcurrentNumberingTest, EightUsersSavingFiftyNewHandlersEachForOneProjectNeverShareANumber) {
    constexpr int kUsers = 8;
    constexpr int kHandlers = 50;
    makeStoreUnderTest();
    const QStringList spellings{QStringLiteral("Billing"), QStringLiteral("BILLING"), QStringLiteral("billing"),
                                QStringLiteral("BiLLing")};
    std::vector<std::unique_ptr<User>> users;
    for (int u = 0; u < kUsers; ++u) {
        users.push_back(std::make_unique<User>(
            m_program, QStringList{m_store, spellings[u % spellings.size()], QStringLiteral("User%1Proc0").arg(u),
                                   QStringLiteral("--answer"), QStringLiteral("yes")}));
    }
    for (auto& user : users) {
        ASSERT_EQ(user->next(), QStringLiteral("ready")) << user->errors().toStdString();
    }

    std::map<std::int64_t, QString> told; // what each save reported as saved, and for whom
    std::set<QString> procedures;
    for (int h = 0; h < kHandlers; ++h) {
        for (int u = 0; u < kUsers; ++u) {
            users[u]->send(QStringLiteral("procedure User%1Proc%2").arg(u).arg(h));
            users[u]->send(QStringLiteral("enter"));
            users[u]->send(QStringLiteral("save"));
        }
        for (int u = 0; u < kUsers; ++u) {
            const QString procedure = QStringLiteral("User%1Proc%2").arg(u).arg(h);
            procedures.insert(procedure);
            QString line = users[u]->next();
            ASSERT_TRUE(line.startsWith(QStringLiteral("numbered "))) << line.toStdString();
            line = users[u]->next();
            while (line.startsWith(QStringLiteral("taken "))) {
                line = users[u]->next();
            }
            ASSERT_TRUE(line.startsWith(QStringLiteral("saved ")))
                << line.toStdString() << users[u]->errors().toStdString();
            const bool distinct = told.emplace(line.mid(6).toLongLong(), procedure).second;
            ASSERT_TRUE(distinct) << "two saves were told they saved " << line.toStdString();
        }
    }

    const Rows rows = rowsOf(QStringLiteral("Billing"));
    EXPECT_EQ(rows.size(), std::size_t{kUsers * kHandlers}) << "every saved handler has its row";
    for (const auto& [number, procedure] : told) {
        EXPECT_EQ(rows.count(number), 1U) << "number " << number << " is held by exactly one row";
        const auto held = rows.find(number);
        ASSERT_NE(held, rows.end()) << "number " << number;
        EXPECT_EQ(held->second, procedure)
            << "the save of " << procedure.toStdString() << " reported " << number << ", which another save overwrote";
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentNumberingTest, ::testing::Values(Engine::File, Engine::Server),
                         [](const auto& info) { return info.param == Engine::File ? "File" : "Server"; });

} // namespace
} // namespace tw::test
