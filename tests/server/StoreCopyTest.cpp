/*
 * Copies whole stores between a store file and a PostgreSQL server with copyStore, and checks what
 * arrives. Source and target are both given through storeAt, which takes a folder or a server
 * address. The target must already have its tables and hold no rows, so the tests make it first
 * with createStore, makeStore or makeServerStore. Files are then read back in rowid order, which
 * makes a changed order count as a difference just as a changed value does.
 */
#include "store/StoreCopy.h"
#include "platform/Engine.h"
#include "platform/pg/PgMaintenance.h"
#include "store/Schema.h"
#include "support/ServerTest.h"
#include "support/StoreRows.h"

namespace tw::test {
namespace {

using Rows = std::vector<std::vector<Variant>>;

// Named one by one, so that rows from two files line up column by column when they are compared.
const char* const kFields = "[Project], [CustFunctionName], [CustErrNum], [CustErrStmt], [CustErrHandler], "
                            "[CustErrMB1], [CustErrMB2], [CustErrMB3], [MB21], [MB22], [MB23], [MB24], "
                            "[CustErrEDS], [CustErrEF]";

// Reads the whole result into memory, so two stores can be compared with ==. Row order counts, so
// the query must have an ORDER BY.
Rows fileRows(const QString& path, const QString& sql) {
    engine::Database db = engine::Database::open(path);
    const engine::Recordset rs = db.OpenRecordset(engine::Query::readOnly(sql));
    Rows rows;
    for (int r = 0; r < rs.rowCount(); ++r) {
        std::vector<Variant> row;
        for (int c = 0; c < static_cast<int>(rs.fieldNames().size()); ++c) {
            row.push_back(rs.value(r, c));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

QString customRowsSql() {
    return QStringLiteral("SELECT %1 FROM [Custom Error Numbers] ORDER BY rowid").arg(QLatin1String(kFields));
}

QString catalogueSql() {
    return QStringLiteral("SELECT [VBErrorCode], [VBErrorText] FROM [VB Error Codes] ORDER BY rowid");
}

class StoreCopyTest : public ServerTest {
protected:
    /// A store file with rows of every kind a store may hold.
    QString demoFile() {
        // Makes five custom error rows, three of Billing, one odd and one with a project alone,
        // and two catalogue rows; the tests count on 5 and 2.
        const QString file = makeStore();
        insertRows(file, QStringLiteral("Billing"), {32767, 32766, 32760});
        CustErrRecord odd = sampleRecord(QString::fromUtf8("Émile's \"ß\" [x]"), -32768, QStringLiteral("Odd\r\nName"));
        odd.CustErrMB1 = QString();
        odd.CustErrMB2 = 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int, so the lowest int
        // cannot be written as a plain negated int literal.
        odd.MB24 = -2147483647 - 1;
        insertRow(file, odd);
        engine::Database db = engine::Database::open(file);
        db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project]) VALUES ('Nulls')"));
        db.Execute(QStringLiteral("INSERT INTO [VB Error Codes] ([VBErrorCode], [VBErrorText]) VALUES (?1, ?2)"),
                   {Variant(5), Variant(QStringLiteral("Invalid procedure call or argument"))});
        db.Execute(QStringLiteral("INSERT INTO [VB Error Codes] ([VBErrorCode], [VBErrorText]) VALUES (?1, ?2)"),
                   {Variant(6), Variant(QStringLiteral("Overflow"))});
        return file;
    }
};

TEST_F(StoreCopyTest, AFileMovesToTheServerAndBackWithEveryRowAsItWas) {
    const QString file = demoFile();
    const QString server = makeServerStore();
    const CopiedRows there = copyStore(storeAt(dir()), storeAt(server));
    EXPECT_EQ(there.customErrors, 5);
    EXPECT_EQ(there.vbErrors, 2);

    // copyStore is given an empty store to fill, so the folder and the file in it are made before
    // the way back.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("back"))));
    createStore(path(QStringLiteral("back/Tallowin.mdb")));
    const CopiedRows back = copyStore(storeAt(server), storeAt(path(QStringLiteral("back"))));
    EXPECT_EQ(back.customErrors, 5);
    EXPECT_EQ(back.vbErrors, 2);

    const QString returned = path(QStringLiteral("back/Tallowin.mdb"));
    // The file that went to the server and back is held against the first one, so a loss in either
    // direction shows up here.
    EXPECT_EQ(fileRows(returned, customRowsSql()), fileRows(file, customRowsSql()));
    EXPECT_EQ(fileRows(returned, catalogueSql()), fileRows(file, catalogueSql()));
}

TEST_F(StoreCopyTest, RowsComeBackInTheOrderTheyWereWrittenThoughChangedOnTheServer) {
    const QString server = makeServerStore();
    insertRows(server, QStringLiteral("Billing"), {32767, 32766, 32765});
    // A changed row moves within the server's table; its key stays.
    connect().exec(QStringLiteral("UPDATE \"Custom Error Numbers\" SET \"CustFunctionName\" = 'Changed' "
                                  "WHERE \"CustErrNum\" = 32767"));
    makeStore();

    // An UPDATE in PostgreSQL writes a new version of the row, so a plain read may well give
    // 32766, 32765, 32767. The copy has to go by the row's key to bring 32767 first again.
    copyStore(storeAt(server), storeAt(dir()));

    const Rows rows = fileRows(path(QStringLiteral("Tallowin.mdb")),
                               QStringLiteral("SELECT [CustErrNum], [CustFunctionName] FROM [Custom Error Numbers] "
                                              "ORDER BY rowid"));
    EXPECT_EQ(rows, (Rows{{Variant(32767), Variant(QStringLiteral("Changed"))},
                          {Variant(32766), Variant(QStringLiteral("Proc"))},
                          {Variant(32765), Variant(QStringLiteral("Proc"))}}));
}

TEST_F(StoreCopyTest, AServerStoreMadeBeforeRowsHadKeysIsCopiedWhole) {
    const QString server = makeServerStore();
    insertRows(server, QStringLiteral("Billing"), {32767, 32766});
    // Without rowid the server has no record of the order of writing, so the test asks for the
    // number of rows and not for their order.
    for (const char* table : {"Custom Error Numbers", "VB Error Codes"}) {
        connect().exec(QStringLiteral("ALTER TABLE \"%1\" DROP COLUMN rowid").arg(QLatin1String(table)));
    }
    makeStore();

    const CopiedRows copied = copyStore(storeAt(server), storeAt(dir()));

    EXPECT_EQ(copied.customErrors, 2);
    EXPECT_EQ(countAllRows(path(QStringLiteral("Tallowin.mdb"))), 2);
}

TEST_F(StoreCopyTest, ATargetThatHoldsRowsIsRefusedAndKeepsThem) {
    const QString file = demoFile();
    const QString server = makeServerStore();
    // The one row sits in the second table while the first is empty, so looking at the custom
    // errors alone would not find the target occupied.
    connect().exec(QStringLiteral("INSERT INTO \"VB Error Codes\" VALUES (1, 'kept')"));
    const QString message = failureOf([&] { copyStore(storeAt(dir()), storeAt(server)); });
    EXPECT_TRUE(message.contains(QStringLiteral("holds rows already"))) << message.toStdString();
    const engine::pg::PgResult left =
        connect().exec(QStringLiteral("SELECT (SELECT count(*) FROM \"Custom Error Numbers\"), "
                                      "(SELECT count(*) FROM \"VB Error Codes\")"));
    EXPECT_EQ(left.value(0, 0), Variant(0));
    EXPECT_EQ(left.value(0, 1), Variant(1));

    // The other way round is refused too: the demo file is now the target, and it holds rows.
    EXPECT_TRUE(failureOf([&] { copyStore(storeAt(server), storeAt(dir())); }).contains(QStringLiteral("holds rows")));
}

TEST_F(StoreCopyTest, ACopyTheServerRefusesPartWayWritesNothing) {
    const QString file = makeStore();
    insertRows(file, QStringLiteral("Billing"), {32767, 32766});
    // The file's index lets two spellings hold one number; the server's does not.
    insertRows(file, QStringLiteral("BILLING"), {32766});
    const QString server = makeServerStore();
    // The rows of Billing can go in, but BILLING with 32766 clashes with one of them. The count of
    // 0 below shows that the rows written before the clash are taken back with it.
    const QString message = failureOf([&] { copyStore(storeAt(dir()), storeAt(server)); });
    EXPECT_EQ(message.toStdString(), "Another row of the project already holds that error number.");
    EXPECT_EQ(connect().exec(QStringLiteral("SELECT count(*) FROM \"Custom Error Numbers\"")).value(0, 0), Variant(0));
}

TEST_F(StoreCopyTest, AServerWithoutTheTablesIsNamedWithoutItsPassword) {
    demoFile();
    // makeServerStore() is not called here, so the database is there but has no tables. The
    // password is added to the address so that the message can be searched for it.
    const QString message =
        failureOf([&] { copyStore(storeAt(dir()), storeAt(database() + QStringLiteral(" password=s3cr3t"))); });
    EXPECT_TRUE(message.contains(QStringLiteral("has no table 'Custom Error Numbers'"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("s3cr3t"))) << message.toStdString();
}

} // namespace
} // namespace tw::test
