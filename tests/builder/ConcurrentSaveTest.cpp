#include "platform/Engine.h"
#include "platform/pg/PgConnection.h"
#include "store/StoreState.h"
#include "support/LineProcess.h"
#include "support/SaveRace.h"
#include "support/StoreOfKind.h"
#include "support/StoreRows.h"
#include "support/TempDirTest.h"

#include <sqlite3.h>

#include <map>
#include <memory>
#include <set>

namespace tw::test {
namespace {

/// One user's window in a process of its own (tests/helpers/save_pair), driven line by line; it
/// finds the store as the window does.
class Window : public LineProcess {
public:
    Window(const QString& project, const QString& procedure, const QStringList& options = {})
        : LineProcess(QStringLiteral(TRAPWISE_SAVE_PAIR_EXE), QStringList{project, procedure} + options,
                      {20000, 20000, 20000}) {}
};

/// Whether a connection of its own, that waits for nothing, could start writing to the store now.
int tryToBeginWriting(const QString& store) {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(store.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    if (opened != SQLITE_OK) {
        return opened;
    }
    sqlite3_busy_timeout(db.get(), 0);
    const int rc = sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return rc;
}

/// Whether some connection of the server's database waits for a lock another holds, asked until it
/// does, within a generous bound.
bool someoneWaits(const QString& address) {
    const engine::pg::PgConnection conn = engine::pg::PgConnection::open(address);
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

/// Every row of the store, as (number → procedure); a number held twice fails the test.
std::map<std::int64_t, QString> rowsByNumber(const QString& store, const QString& project) {
    std::map<std::int64_t, QString> rows;
    engine::Database db = engine::Database::open(store);
    engine::Recordset rs = db.OpenRecordset(engine::Query::readOnly(
        QStringLiteral("SELECT [CustErrNum], [CustFunctionName] FROM [Custom Error Numbers] WHERE [Project] = ?1"),
        {Variant(project)}));
    for (; !rs.AtEOF(); rs.MoveNext()) {
        const std::int64_t number = rs.Field(QStringLiteral("CustErrNum")).toInteger();
        const bool added = rows.emplace(number, rs.Field(QStringLiteral("CustFunctionName")).toText()).second;
        EXPECT_TRUE(added) << "number " << number << " is held by more than one row";
    }
    return rows;
}

class ConcurrentSaveTest : public TempDirTest, public ::testing::WithParamInterface<StoreKind> {};

/// One project as the first user and the second type it.
struct Spellings {
    const char* name;
    const char* first;
    const char* second;
    friend void PrintTo(const Spellings& s, std::ostream* os) { *os << s.name; }
};

class TwoUsersSaveTest : public TempDirTest, public ::testing::WithParamInterface<std::tuple<StoreKind, Spellings>> {};

// Both users press Enter and get the same number, the second typing the project in another case,
// then both save; the second save is forced to run while the first is between its look-up and its
// write, before the project has any row.
TEST_P(TwoUsersSaveTest, SecondOfTwoUsersWithTheSameNumberIsAskedAndSavesUnderTheNextOne) {
    const auto& [kind, spellings] = GetParam();
    const StoreOfKind storeOfKind(kind, dir());
    const QString& store = storeOfKind.address();
    const QString project = QString::fromUtf8(spellings.first);
    Window first(project, QStringLiteral("CalcTotal"), {QStringLiteral("--hold")});
    Window second(QString::fromUtf8(spellings.second), QStringLiteral("PrintInvoice"),
                  {QStringLiteral("--answer"), QStringLiteral("yes")});
    ASSERT_EQ(first.next(), QStringLiteral("ready"));
    ASSERT_EQ(second.next(), QStringLiteral("ready"));
    first.send("enter");
    second.send("enter");
    ASSERT_EQ(first.next(), QStringLiteral("numbered 32767"));
    ASSERT_EQ(second.next(), QStringLiteral("numbered 32767"));

    first.send("save");
    ASSERT_EQ(first.next(), QStringLiteral("holding"));
    second.send("save");
    if (storeOfKind.onServer()) {
        // The server lets the second save in, up to the project's lock.
        ASSERT_TRUE(someoneWaits(store)) << "the second save must wait for the first";
    } else {
        // Between its look-up and its write the first save holds the store's write lock.
        EXPECT_EQ(tryToBeginWriting(store), SQLITE_BUSY);
    }
    first.send("release");
    EXPECT_EQ(first.next(), QStringLiteral("saved 32767"));
    EXPECT_EQ(second.next(), QStringLiteral("asked"));
    EXPECT_EQ(second.next(), QStringLiteral("saved 32766")) << second.errors().toStdString();

    const std::map<std::int64_t, QString> expected{{32767, QStringLiteral("CalcTotal")},
                                                   {32766, QStringLiteral("PrintInvoice")}};
    EXPECT_EQ(rowsByNumber(store, project), expected);
    EXPECT_EQ(countAllRows(store), 2);
    EXPECT_EQ(countRows(store, project, 32766), 1) << "the second keeps the stored spelling";
}

INSTANTIATE_TEST_SUITE_P(Engines, TwoUsersSaveTest,
                         ::testing::Combine(kBothStores, ::testing::Values(Spellings{"AsciiCase", "Billing", "BILLING"},
                                                                           Spellings{"AccentedCase", "émile", "ÉMILE"},
                                                                           Spellings{"SharpS", "Straße", "STRASSE"})),
                         [](const auto& info) {
                             return std::get<1>(info.param).name + onStore(std::get<0>(info.param));
                         });

// Every user is told the same number at Enter; each is asked at most once, and Yes saves at once
// under the number free at that moment, so nobody is asked again however many save meanwhile.
TEST_P(ConcurrentSaveTest, SixteenUsersRacingForOneProjectAreEachAskedAtMostOnce) {
    constexpr int kUsers = 16;
    const StoreOfKind storeOfKind(GetParam(), dir());
    const QString& store = storeOfKind.address();
    const QString project = QStringLiteral("Billing");
    const std::map<std::int64_t, QString> told =
        saveAllAtOnce(QStringLiteral(TRAPWISE_SAVE_PAIR_EXE), project, kUsers, 20000);
    EXPECT_EQ(rowsByNumber(store, project), told);
    EXPECT_EQ(countAllRows(store), kUsers);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentSaveTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test
