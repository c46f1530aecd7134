/*
 * Lets eight processes save handlers for one project at the same time and checks that no number is
 * given twice and no row is lost. The parent drives the processes with text commands and gathers
 * the numbers their saves report in told. Afterwards it reads the table itself, so a number
 * reported to one user but overwritten by another shows up as a mismatch.
 */
#include "platform/Engine.h"
#include "store/StoreState.h"
#include "support/LineProcess.h"
#include "support/StoreOfKind.h"
#include "support/TempDirTest.h"

#include <map>
#include <memory>
#include <set>

namespace tw::test {
namespace {

/// One user's window in a process of its own (tests/helpers/save_pair), driven line by line; it
/// saves through the window's own save and finds the store as the window does.
class User : public LineProcess {
public:
    explicit User(const QStringList& args)
        : LineProcess(QStringLiteral(TRAPWISE_SAVE_PAIR_EXE), args, {30000, 30000, 60000}) {}
    void send(const QString& command) { LineProcess::send(command.toUtf8()); }
};

using Rows = std::multimap<std::int64_t, QString>;

/// Every row of the project: number → procedure, every number as often as it is held.
Rows rowsOf(const QString& store, const QString& project) {
    Rows rows;
    engine::Database db = engine::Database::open(store);
    engine::Recordset rs = db.OpenRecordset(engine::Query::readOnly(
        QStringLiteral("SELECT [CustErrNum], [CustFunctionName] FROM [Custom Error Numbers] WHERE [Project] = ?1"),
        {Variant(project)}));
    for (; !rs.AtEOF(); rs.MoveNext()) {
        rows.emplace(rs.Field(QStringLiteral("CustErrNum")).toInteger(),
                     rs.Field(QStringLiteral("CustFunctionName")).toText());
    }
    return rows;
}

class ConcurrentNumberingTest : public TempDirTest, public ::testing::WithParamInterface<StoreKind> {};

// Each user types the project in a spelling of their own, as people do.
TEST_P(ConcurrentNumberingTest, EightUsersSavingFiftyNewHandlersEachForOneProjectNeverShareANumber) {
    constexpr int kUsers = 8;
    constexpr int kHandlers = 50;
    // Declared before users, so the User objects are destroyed before the store they work on.
    const StoreOfKind store(GetParam(), dir());
    const QStringList spellings{QStringLiteral("Billing"), QStringLiteral("BILLING"), QStringLiteral("billing"),
                                QStringLiteral("BiLLing")};
    std::vector<std::unique_ptr<User>> users;
    // Four spellings for eight users: each is typed by two, and all must count as one project.
    for (int u = 0; u < kUsers; ++u) {
        users.push_back(
            std::make_unique<User>(QStringList{spellings[u % spellings.size()], QStringLiteral("User%1Proc0").arg(u),
                                               QStringLiteral("--answer"), QStringLiteral("yes")}));
    }
    // All have to be ready before the first save, or slow starters would miss the contention.
    for (auto& user : users) {
        ASSERT_EQ(user->next(), QStringLiteral("ready")) << user->errors().toStdString();
    }

    std::map<std::int64_t, QString> told; // what each save reported as saved, and for whom
    std::set<QString> procedures;
    for (int h = 0; h < kHandlers; ++h) {
        // The commands go to all users before any reply of the round is read, so the eight saves
        // can overlap; waiting for each in turn would make them run one by one.
        for (int u = 0; u < kUsers; ++u) {
            users[u]->send(QStringLiteral("procedure User%1Proc%2").arg(u).arg(h));
            users[u]->send(QStringLiteral("enter"));
            users[u]->send(QStringLiteral("save"));
        }
        for (int u = 0; u < kUsers; ++u) {
            const QString procedure = QStringLiteral("User%1Proc%2").arg(u).arg(h);
            procedures.insert(procedure);
            // A user answers with numbered, then in some saves asked, then saved; asked is
            // optional and only read past.
            QString line = users[u]->next();
            ASSERT_TRUE(line.startsWith(QStringLiteral("numbered "))) << line.toStdString();
            line = users[u]->next();
            if (line == QStringLiteral("asked")) {
                line = users[u]->next();
            }
            ASSERT_TRUE(line.startsWith(QStringLiteral("saved ")))
                << line.toStdString() << users[u]->errors().toStdString();
            // mid(6) drops the six characters of "saved " and leaves the number. emplace adds
            // nothing if the number is already there, and second is then false.
            const bool distinct = told.emplace(line.mid(6).toLongLong(), procedure).second;
            ASSERT_TRUE(distinct) << "two saves were told they saved " << line.toStdString();
        }
    }

    const Rows rows = rowsOf(store.address(), QStringLiteral("Billing"));
    // 8 × 50 = 400 rows; searching for Billing has to find the rows saved under all four
    // spellings.
    EXPECT_EQ(rows.size(), std::size_t{kUsers * kHandlers}) << "every saved handler has its row";
    for (const auto& [number, procedure] : told) {
        EXPECT_EQ(rows.count(number), 1U) << "number " << number << " is held by exactly one row";
        const auto held = rows.find(number);
        ASSERT_NE(held, rows.end()) << "number " << number;
        EXPECT_EQ(held->second, procedure)
            << "the save of " << procedure.toStdString() << " reported " << number << ", which another save overwrote";
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentNumberingTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test
