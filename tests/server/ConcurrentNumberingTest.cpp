#include "platform/Engine.h"
#include "store/StoreState.h"
#include "support/LineProcess.h"
#include "support/ServerTest.h"

#include <map>
#include <memory>
#include <set>

namespace tw::test {
namespace {

/// One user in a process of its own, driven line by line.
class User : public LineProcess {
public:
    User(const QString& program, const QStringList& args) : LineProcess(program, args, {30000, 30000, 60000}) {}
    void send(const QString& command) { LineProcess::send(command.toUtf8()); }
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

class ServerNumberClashTest : public ServerTest {};

/// Whether some connection of the database waits for a lock another holds, asked until it does,
/// within a generous bound.
bool someoneWaits(const engine::pg::PgConnection& conn) {
    for (int asked = 0; asked < 20000; ++asked) {
        const engine::pg::PgResult r =
            conn.exec(QStringLiteral("SELECT 1 FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                                     "WHERE NOT l.granted AND a.datname = current_database()"));
        if (r.rowCount() > 0) {
            return true;
        }
    }
    return false;
}

// Both users take the same number; the second saves while the first is between its look-up and
// its write, on the server, and so waits for the project and then finds the number taken.
TEST_F(ServerNumberClashTest, SecondOfTwoUsersWithTheSameNumberWaitsIsAskedAndTakesTheNextOne) {
    const QString store = makeServerStore();
    User first(QStringLiteral(TRAPWISE_SERVER_SAVE_EXE),
               {store, QStringLiteral("Billing"), QStringLiteral("CalcTotal"), QStringLiteral("--hold")});
    User second(QStringLiteral(TRAPWISE_SERVER_SAVE_EXE),
                {store, QStringLiteral("BILLING"), QStringLiteral("PrintInvoice"), QStringLiteral("--answer"),
                 QStringLiteral("yes")});
    ASSERT_EQ(first.next(), QStringLiteral("ready")) << first.errors().toStdString();
    ASSERT_EQ(second.next(), QStringLiteral("ready")) << second.errors().toStdString();
    first.send(QStringLiteral("enter"));
    second.send(QStringLiteral("enter"));
    ASSERT_EQ(first.next(), QStringLiteral("numbered 32767"));
    ASSERT_EQ(second.next(), QStringLiteral("numbered 32767"));

    first.send(QStringLiteral("save"));
    ASSERT_EQ(first.next(), QStringLiteral("holding"));
    second.send(QStringLiteral("save"));
    const engine::pg::PgConnection observer = connect();
    ASSERT_TRUE(someoneWaits(observer)) << "the second save must wait for the first";
    first.send(QStringLiteral("release"));
    EXPECT_EQ(first.next(), QStringLiteral("saved 32767"));
    EXPECT_EQ(second.next(), QStringLiteral("taken 32767")) << second.errors().toStdString();
    EXPECT_EQ(second.next(), QStringLiteral("saved 32766")) << second.errors().toStdString();

    const engine::pg::PgResult rows = observer.exec(QStringLiteral(
        "SELECT \"CustErrNum\", \"CustFunctionName\", \"Project\" FROM \"Custom Error Numbers\" ORDER BY 1 DESC"));
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, 1), Variant(QStringLiteral("CalcTotal")));
    EXPECT_EQ(rows.value(1, 1), Variant(QStringLiteral("PrintInvoice")));
    EXPECT_EQ(rows.value(1, 2), Variant(QStringLiteral("Billing"))) << "the second keeps the stored spelling";
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentNumberingTest, ::testing::Values(Engine::File, Engine::Server),
                         [](const auto& info) { return info.param == Engine::File ? "File" : "Server"; });

} // namespace
} // namespace tw::test
