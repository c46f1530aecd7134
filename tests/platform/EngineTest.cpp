/*
 * Exercises the record engine from opening a store, through reading and changing rows, to
 * transactions and closing, and compares most failures with their exact text. File-only cases work
 * in a temporary folder, while the row cases run once for each store kind, chosen in SetUp before
 * a test opens anything. Tests write through one connection and often check through a fresh one,
 * so what they count is what was really committed. Where a file and a server rightly differ, the
 * test branches on onServer().
 */
#include "platform/Engine.h"
#include "platform/Failure.h"
#include "platform/RecordRows.h"
#include "store/Schema.h"
#include "store/StoreState.h"
#include "support/CaseNames.h"
#include "support/StoreCaseTest.h"
#include "support/TempDirTest.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>

namespace tw::engine {
namespace {

using test::failureOf;
using test::kBothStores;
using test::readFile;
using test::StoreKind;
using test::writeFile;

const QString kTable = QStringLiteral("Custom Error Numbers");

/// Cases about store files alone: what a file that is missing, or is no store, does at open.
class EngineFileTest : public test::TempDirTest {};

/// The rows of either engine, written and read through a second connection as another program would.
class EngineCases : public test::StoreCaseTest {
protected:
    // Values are bound and not pasted into the SQL, so names with quotes arrive unchanged, and a
    // null can be passed for a field. Tests that check for an unchanged row rely on the default
    // function name 'Fn'.
    void insert(Database& db, const Variant& project, const Variant& number, const Variant& function = "Fn") {
        db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], [CustFunctionName]) "
                                  "VALUES (?1, ?2, ?3)"),
                   {project, number, function});
    }

    // Opens a new connection for each count, so uncommitted rows of the test's own connection are
    // left out. The condition is appended as it stands and must bring its own WHERE; without one
    // the whole table is counted.
    long countRows(const QString& where = QString(), std::vector<Variant> params = {}) {
        Database db = Database::open(store());
        Recordset rs = db.OpenRecordset(Query::readOnly(
            QStringLiteral("SELECT COUNT(*) AS [n] FROM [Custom Error Numbers] ") + where, std::move(params)));
        return static_cast<long>(rs.Field(QStringLiteral("n")).toInteger());
    }
};

class EngineTest : public EngineCases, public ::testing::WithParamInterface<StoreKind> {
protected:
    void SetUp() override {
        EngineCases::SetUp();
        // The base fixture comes first and the store kind second; store() is used by the tests
        // only after both.
        useStore(GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, EngineTest, kBothStores, test::storeKindName);

TEST_F(EngineFileTest, OpeningAMissingFileFailsNamingItAndCreatesNothing) {
    const QString missing = path(QStringLiteral("Missing.mdb"));
    // The listing is taken before the attempt because SQLite by default creates a file that is
    // missing; comparing it afterwards shows that the engine did not.
    const QStringList before = QDir(dir()).entryList(QDir::Files);

    const QString text = failureOf([&] { Database::open(missing); });

    EXPECT_EQ(text, QStringLiteral("Could not find file '%1'. To make an empty store in that folder, run: "
                                   "trapwise-store create '%2'")
                        .arg(missing, dir()));
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files), before);
}

TEST_F(EngineFileTest, AFileThatIsNoDatabaseFailsAtOpen) {
    const QString bogus = path(QStringLiteral("Bogus.mdb"));
    // The file is long enough to hold a database header but lacks SQLite's signature, so it is
    // refused as no database at all, not for missing tables.
    writeFile(bogus, QByteArray(8192, 'x'));

    const QString text = failureOf([&] { Database::open(bogus); });

    EXPECT_EQ(text, QStringLiteral("The file '%1' is damaged or is not a Trapwise store.").arg(bogus));
}

TEST_F(EngineFileTest, CreateNeverWritesOverAnExistingFile) {
    const QString existing = path(QStringLiteral("Existing.mdb"));
    writeFile(existing, "keep me");

    const QString text = failureOf([&] { Database::create(existing); });

    EXPECT_TRUE(text.contains(existing)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("already exists"))) << text.toStdString();
    // The refusal alone is not enough: the bytes are compared too, since a file emptied before the
    // check would give the same message.
    EXPECT_EQ(readFile(existing), QByteArray("keep me"));
}

TEST_P(EngineTest, TwoConnectionsInOneProcessSeeEachOthersWrites) {
    Database first = Database::open(store());
    Database second = Database::open(store());
    Recordset held = second.OpenRecordset(kTable); // a data source keeps its rows meanwhile

    // The other connection still holds an open recordset here. If that kept the store locked for
    // reading, this insert on a file would be blocked.
    insert(first, "Demo", 32767);
    Recordset seen = second.OpenRecordset(Query::tableRows(kTable, QStringLiteral("WHERE [Project] = ?1"), {"Demo"}));
    ASSERT_EQ(seen.RecordCount(), 1);
    seen.Edit();
    seen.SetField(QStringLiteral("CustFunctionName"), "Changed");
    // Now the write goes the other way, through a recordset of the second connection, and the
    // first must see it.
    seen.Update();

    Recordset back = first.OpenRecordset(kTable);
    EXPECT_EQ(back.Field(QStringLiteral("CustFunctionName")), Variant("Changed"));
}

TEST_P(EngineTest, ProjectNamesCompareGroupAndSortWithoutRegardToCase) {
    Database db = Database::open(store());
    insert(db, "Demo", 32767);
    insert(db, "DEMO", 32766);
    insert(db, "beta", 32767);
    insert(db, "Alpha", 32767);

    // The spelling 'dEmO' matches neither row exactly, so finding both 'Demo' and 'DEMO' proves
    // the comparison ignores case.
    Recordset equal =
        db.OpenRecordset(Query::tableRows(kTable, QStringLiteral("WHERE [Project] = ?1"), {Variant("dEmO")}));
    EXPECT_EQ(equal.RecordCount(), 2);

    Recordset list = db.OpenRecordset(
        Query::readOnly(QStringLiteral("select distinct [project] from [Custom Error Numbers] order by project")));
    QStringList names;
    for (int r = 0; r < list.rowCount(); ++r) {
        // 'Demo' and 'DEMO' fall into one group, and either spelling may stand for it, so the
        // names are lowered before comparing.
        names << list.value(r, 0).toText().toLower();
    }
    EXPECT_EQ(names, (QStringList{"alpha", "beta", "demo"}));
    // The query writes the field in lower case, yet its name comes back as the table spells it.
    EXPECT_EQ(list.fieldNames(), QStringList{QStringLiteral("Project")});
}

struct LiteralCase {
    const char* name;
    const char* decoy; // what the name would match if it were read as a pattern
};

void PrintTo(const LiteralCase& c, std::ostream* os) {
    *os << c.name;
}

class LiteralNameTest : public EngineCases, public ::testing::WithParamInterface<std::tuple<LiteralCase, StoreKind>> {
protected:
    void SetUp() override {
        EngineCases::SetUp();
        useStore(std::get<1>(GetParam()));
    }
};

TEST_P(LiteralNameTest, EqualityAndFindFirstTakeEveryCharacterLiterally) {
    const LiteralCase& c = std::get<0>(GetParam());
    const QString name = QString::fromUtf8(c.name);
    const QString decoy = QString::fromUtf8(c.decoy);
    Database db = Database::open(store());
    // The decoy is stored first. A search that took the name as a pattern would stop there and
    // return 'decoy' instead of 'wanted'.
    insert(db, decoy, 32767, "decoy");
    insert(db, name, 32767, "wanted");

    Recordset equal = db.OpenRecordset(Query::tableRows(kTable, QStringLiteral("WHERE [Project] = ?1"), {name}));
    ASSERT_EQ(equal.RecordCount(), 1);
    EXPECT_EQ(equal.Field(QStringLiteral("CustFunctionName")), Variant("wanted"));

    Recordset all = db.OpenRecordset(Query::tableRows(kTable, QStringLiteral("ORDER BY rowid"), {}));
    Recordset copy = all.Clone();
    // Looks for the name without its last character and in upper case: for 'a*bx' that is 'A*B'.
    // The start of a value is enough for a match and case does not count, but the star must be a
    // star, so 'aZZbx' is passed over.
    copy.FindFirst(QStringLiteral("project"), name.left(name.size() - 1).toUpper());
    ASSERT_FALSE(copy.NoMatch());
    EXPECT_EQ(copy.Field(QStringLiteral("CustFunctionName")), Variant("wanted"));
    EXPECT_EQ(all.AbsolutePosition(), 0); // the copy moved, not the original
}

// Each name holds a character that is special in SQL text or in a pattern, and ends in x so that
// cutting the last character leaves the special one in place. Every name is crossed with the store
// kinds.
INSTANTIATE_TEST_SUITE_P(
    SpecialCharacters, LiteralNameTest,
    ::testing::Combine(::testing::Values(LiteralCase{"O'Brien'x", "O''Brien'x"}, LiteralCase{"say \"hi\"x", "say hix"},
                                         LiteralCase{"a*bx", "aZZbx"}, LiteralCase{"a%bx", "aZZbx"},
                                         LiteralCase{"a_bx", "aZbx"}, LiteralCase{"a?bx", "aZbx"},
                                         LiteralCase{"a[b]x", "abx"}),
                       kBothStores),
    [](const auto& info) { return test::crossedName(info, test::caseName(std::get<0>(info.param).name)); });

TEST_P(EngineTest, FindFirstSkipsNullsAndStaysPutWithoutAMatch) {
    Database db = Database::open(store());
    // Project is left out and so is null. This row comes first in rowid order, ahead of the two
    // with names.
    db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([CustErrNum]) VALUES (1)"));
    insert(db, "Alpha", 2);
    insert(db, "Beta", 3);
    Recordset rs = db.OpenRecordset(Query::tableRows(kTable, QStringLiteral("ORDER BY rowid"), {}));
    rs.MoveNext();

    // An empty text is the start of any text but not of a null, so the search passes the first row
    // and stops at 'Alpha'.
    rs.FindFirst(QStringLiteral("Project"), QString());
    EXPECT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.Field(QStringLiteral("Project")), Variant("Alpha"));

    rs.MoveNext();
    // The position is now on 'Beta'. A failed search sets NoMatch and leaves it there, so a caller
    // can still read the current row.
    rs.FindFirst(QStringLiteral("Project"), QStringLiteral("Gamma"));
    EXPECT_TRUE(rs.NoMatch());
    EXPECT_EQ(rs.Field(QStringLiteral("Project")), Variant("Beta"));
}

TEST_P(EngineTest, ANullFieldReadsAsNullAndCannotBecomeText) {
    Database db = Database::open(store());
    db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project]) VALUES (?1)"), {"Demo"});
    Recordset rs = db.OpenRecordset(kTable);

    const Variant v = rs.Field(QStringLiteral("custfunctionname"));
    EXPECT_TRUE(v.isNull());
    // Caught by hand because the error code is checked here as well, and failureOf gives only the
    // text.
    try {
        (void)v.toText();
        FAIL() << "toText of null succeeded";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), 94);
        EXPECT_EQ(e.text(), QStringLiteral("Invalid use of Null"));
    }
}

TEST_P(EngineTest, ValuesReadBackAsTheyAreStored) {
    Database db = Database::open(store());
    // Needs no table, so the values come straight from the SQL. The last one is a default-made
    // Variant bound to ?1.
    Recordset rs = db.OpenRecordset(Query::readOnly(
        QStringLiteral("SELECT 7 AS [i], 2.0 AS [whole], 2.5 AS [half], 'x' AS [t], NULL AS [n], ?1 AS [e]"),
        {Variant()}));
    EXPECT_EQ(rs.Field(QStringLiteral("i")), Variant(7));
    // A real without a fraction equals the integer 2, while 2.5 below equals the text '2.5'.
    EXPECT_EQ(rs.Field(QStringLiteral("whole")), Variant(2));
    EXPECT_EQ(rs.Field(QStringLiteral("half")), Variant("2.5"));
    EXPECT_EQ(rs.Field(QStringLiteral("t")), Variant("x"));
    EXPECT_TRUE(rs.Field(QStringLiteral("n")).isNull());
    EXPECT_TRUE(rs.Field(QStringLiteral("e")).isNull()); // Empty binds as NULL
}

TEST_P(EngineTest, AnUnknownFieldFailsNamingIt) {
    Database db = Database::open(store());
    insert(db, "Demo", 1);
    Recordset rs = db.OpenRecordset(kTable);
    const QString expected = QStringLiteral("Item not found in this collection: there is no field named 'Nope'.");

    EXPECT_EQ(failureOf([&] { rs.Field(QStringLiteral("Nope")); }), expected);
    // SetField checks that a row is being changed, so Edit must come first; otherwise the failure
    // would be about the missing Edit and not about the field.
    rs.Edit();
    EXPECT_EQ(failureOf([&] { rs.SetField(QStringLiteral("Nope"), 1); }), expected);
    EXPECT_EQ(failureOf([&] { rs.FindFirst(QStringLiteral("Nope"), "x"); }), expected);
}

TEST_P(EngineTest, AnEmptyResultHasNoCurrentRecord) {
    Database db = Database::open(store());
    Recordset rs = db.OpenRecordset(kTable);

    // With no rows both ends are true at once, and the position is -1 because 0 would be the first
    // row.
    EXPECT_TRUE(rs.AtBOF());
    EXPECT_TRUE(rs.AtEOF());
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(rs.AbsolutePosition(), -1);
    EXPECT_EQ(failureOf([&] { rs.Field(QStringLiteral("Project")); }), QStringLiteral("No current record."));
    EXPECT_EQ(failureOf([&] { rs.MoveFirst(); }), QStringLiteral("No current record."));
    EXPECT_EQ(failureOf([&] { rs.MoveNext(); }), QStringLiteral("No current record."));
    EXPECT_EQ(failureOf([&] { rs.Edit(); }), QStringLiteral("No current record."));
    EXPECT_EQ(failureOf([&] { rs.Delete(); }), QStringLiteral("No current record."));
}

TEST_P(EngineTest, MovingWalksEveryRowThenReachesTheEnd) {
    Database db = Database::open(store());
    // Stored as 3, 1, 2 so that reading 1, 2, 3 can only come from the query's order and not from
    // the order of insertion.
    for (int n : {3, 1, 2}) {
        insert(db, "Demo", n);
    }
    Recordset rs = db.OpenRecordset(Query::tableRows(kTable, QStringLiteral("ORDER BY [CustErrNum]"), {}));
    EXPECT_FALSE(rs.AtBOF());
    EXPECT_EQ(rs.RecordCount(), 3);

    std::vector<std::int64_t> seen;
    while (!rs.AtEOF()) {
        seen.push_back(rs.Field(QStringLiteral("CustErrNum")).toInteger());
        rs.MoveNext();
    }
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));
    // Reaching the end is allowed, moving past it is not. The failed move does no lasting harm:
    // MoveFirst goes back to row 1.
    EXPECT_EQ(failureOf([&] { rs.MoveNext(); }), QStringLiteral("No current record."));
    rs.MoveFirst();
    EXPECT_EQ(rs.Field(QStringLiteral("CustErrNum")), Variant(1));
}

TEST_P(EngineTest, AddNewWritesOnlyTheFieldsSetAndReadsBackStoredTypes) {
    Database db = Database::open(store());
    Recordset rs = db.OpenRecordset(kTable);
    rs.AddNew();
    EXPECT_TRUE(rs.isAdding());
    rs.SetField(QStringLiteral("project"), "Demo");
    rs.SetField(QStringLiteral("CustErrNum"), "32767"); // a text of digits is stored as a number
    // Update sends only Project and CustErrNum, so every other field of the new row stays null in
    // the store.
    rs.Update();
    EXPECT_FALSE(rs.isAdding());

    // The recordset shows the new row without being opened again, and with the stored value: the
    // text '32767' has become the number 32767.
    EXPECT_EQ(rs.rowCount(), 1);
    const int num = rs.fieldIndex(QStringLiteral("custerrnum"));
    EXPECT_EQ(rs.value(0, num), Variant(32767));
    Recordset back = db.OpenRecordset(kTable);
    EXPECT_EQ(back.Field(QStringLiteral("Project")), Variant("Demo"));
    EXPECT_EQ(back.Field(QStringLiteral("CustErrNum")), Variant(32767));
    EXPECT_TRUE(back.Field(QStringLiteral("CustErrMB1")).isNull());
}

TEST_P(EngineTest, EditChangesTheCurrentRowOnly) {
    Database db = Database::open(store());
    insert(db, "Demo", 1, "one");
    insert(db, "Demo", 2, "two");
    Recordset rs = db.OpenRecordset(Query::tableRows(kTable, QStringLiteral("ORDER BY [CustErrNum]"), {}));
    // Moves to the second row, so a change that went to the first row by mistake would be noticed
    // by the count of 'one' below.
    rs.MoveNext();
    rs.Edit();
    rs.SetField(QStringLiteral("CustFunctionName"), "changed");
    // Field already gives the pending value between SetField and Update, before anything is
    // written.
    EXPECT_EQ(rs.Field(QStringLiteral("CustFunctionName")), Variant("changed"));
    rs.Update();

    EXPECT_EQ(countRows(QStringLiteral("WHERE [CustFunctionName] = ?1"), {"changed"}), 1);
    EXPECT_EQ(countRows(QStringLiteral("WHERE [CustFunctionName] = ?1"), {"one"}), 1);

    rs.Edit();
    rs.SetField(QStringLiteral("CustFunctionName"), "discarded");
    // Drops the pending value, so Field falls back to what the last Update stored, and the store
    // never sees 'discarded'.
    rs.CancelUpdate();
    EXPECT_EQ(rs.Field(QStringLiteral("CustFunctionName")), Variant("changed"));
    EXPECT_EQ(countRows(QStringLiteral("WHERE [CustFunctionName] = ?1"), {"discarded"}), 0);
}

TEST_P(EngineTest, DeleteRemovesTheRowAtOnceAndLeavesItDeletedUntilAMove) {
    Database db = Database::open(store());
    insert(db, "Demo", 1);
    insert(db, "Demo", 2);
    Recordset rs = db.OpenRecordset(Query::tableRows(kTable, QStringLiteral("ORDER BY [CustErrNum]"), {}));

    // Delete needs no Update; the count over another connection falls from 2 to 1 straight away.
    rs.Delete();
    EXPECT_EQ(countRows(), 1);
    EXPECT_EQ(failureOf([&] { rs.Field(QStringLiteral("CustErrNum")); }), QStringLiteral("Record is deleted."));
    // The position stays on the deleted row, which can no longer be read. A loop must still call
    // MoveNext, and that leads to row 2 without skipping it.
    EXPECT_FALSE(rs.AtEOF());
    rs.MoveNext();
    EXPECT_EQ(rs.Field(QStringLiteral("CustErrNum")), Variant(2));
    rs.Delete();
    rs.MoveNext();
    EXPECT_TRUE(rs.AtEOF());
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(countRows(), 0);
}

TEST_P(EngineTest, ACloneSharesTheRowsButNotThePosition) {
    Database db = Database::open(store());
    insert(db, "Demo", 1, "one");
    insert(db, "Demo", 2, "two");
    Recordset rs = db.OpenRecordset(Query::tableRows(kTable, QStringLiteral("ORDER BY [CustErrNum]"), {}));
    rs.MoveNext();
    Recordset copy = rs.Clone();
    // The original stands on its second row, but the copy begins at the first.
    EXPECT_EQ(copy.AbsolutePosition(), 0);

    rs.Edit();
    rs.SetField(QStringLiteral("CustFunctionName"), "changed");
    rs.Update();
    // The copy is already made when these changes happen. It still sees the changed text and all
    // three rows, since both recordsets use the same rows.
    rs.AddNew();
    rs.SetField(QStringLiteral("CustErrNum"), 3);
    rs.Update();

    copy.MoveNext();
    EXPECT_EQ(copy.Field(QStringLiteral("CustFunctionName")), Variant("changed"));
    EXPECT_EQ(copy.rowCount(), 3);
    // Adding a row does not move the current record: the original is still on the second row,
    // position 1.
    EXPECT_EQ(rs.AbsolutePosition(), 1);
}

struct RefusedValue {
    const char* field;
    Variant value;
    const char* message;
};

// Prints a case as field and value, for example CustErrNum=40000, so a failure shows which value
// was let through.
void PrintTo(const RefusedValue& c, std::ostream* os) {
    *os << c.field << '=' << c.value.toText().toStdString();
}

class RefusedValueTest : public EngineCases, public ::testing::WithParamInterface<std::tuple<RefusedValue, StoreKind>> {
protected:
    void SetUp() override {
        EngineCases::SetUp();
        useStore(std::get<1>(GetParam()));
    }
};

TEST_P(RefusedValueTest, UpdateRefusesTheValueAndWritesNothing) {
    const RefusedValue& c = std::get<0>(GetParam());
    Database db = Database::open(store());
    // The one row that must survive both attempts unchanged, with number 100 and the default
    // function name 'Fn'.
    insert(db, "Demo", 100);
    Recordset rs = db.OpenRecordset(kTable);

    rs.AddNew();
    rs.SetField(QStringLiteral("Project"), "Demo");
    rs.SetField(QString::fromLatin1(c.field), c.value);
    // SetField accepts the bad value; the check is made in Update, with the whole pending row at
    // hand.
    EXPECT_EQ(failureOf([&] { rs.Update(); }), QString::fromUtf8(c.message));
    EXPECT_TRUE(rs.isAdding()); // the caller may correct the row
    // Ends the pending row, so that Edit below starts afresh on the stored one.
    rs.CancelUpdate();
    EXPECT_EQ(countRows(), 1);

    rs.Edit();
    // A good change is paired with the bad one. Update must refuse both together, so the row keeps
    // 'Fn' as well as its number 100.
    rs.SetField(QStringLiteral("CustFunctionName"), "changed");
    rs.SetField(QString::fromLatin1(c.field), c.value);
    EXPECT_EQ(failureOf([&] { rs.Update(); }), QString::fromUtf8(c.message));
    EXPECT_EQ(countRows(QStringLiteral("WHERE [CustErrNum] = 100 AND [CustFunctionName] = 'Fn'")), 1);
    EXPECT_EQ(rs.RecordCount(), 1);
}

// The limits are tried close up: -32769 is one below the smallest CustErrNum and 2147483648 one
// above the largest MB22. The latter is a 64-bit literal because it does not fit in a 32-bit int.
// The last case is a text that is no number at all.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, RefusedValueTest,
    ::testing::Combine(
        ::testing::Values(
            RefusedValue{"CustErrNum", Variant(40000),
                         "The value 40000 for field 'CustErrNum' is out of range: it must be a whole number "
                         "from -32768 to 32767."},
            RefusedValue{"CustErrNum", Variant(-32769),
                         "The value -32769 for field 'CustErrNum' is out of range: it must be a whole "
                         "number from -32768 to 32767."},
            RefusedValue{"MB22", Variant(std::int64_t{2147483648}),
                         "The value 2147483648 for field 'MB22' is out of range: it must be a whole number "
                         "from -2147483648 to 2147483647."},
            RefusedValue{"CustErrNum", Variant("abc"),
                         "The field 'CustErrNum' needs a whole number; 'abc' is not one."}),
        kBothStores),
    [](const auto& info) {
        const RefusedValue& c = std::get<0>(info.param);
        // Several cases share the field CustErrNum, so the value is added to keep the test names
        // apart.
        return test::crossedName(info, std::string(c.field) + '_' + test::caseName(c.value.toText().toStdString()));
    });

TEST_P(EngineTest, EditingARowAnotherProgramDeletedFailsAndWritesNoOtherRow) {
    Database db = Database::open(store());
    // Both rows start with a null function name. If the failed update landed on the wrong row, the
    // second one would no longer be null at the end.
    insert(db, "Demo", 1, Variant::null());
    insert(db, "Demo", 2, Variant::null());
    Recordset rs = db.OpenRecordset(Query::tableRows(kTable, QStringLiteral("WHERE [CustErrNum] = ?1"), {Variant(1)}));
    {
        // The recordset has already found row 1, so its copy is now out of date and only Update
        // can notice that the row is gone.
        Database other = Database::open(store());
        other.Execute(QStringLiteral("DELETE FROM [Custom Error Numbers] WHERE [CustErrNum] = 1"));
    }
    const QString gone = QStringLiteral("The row was deleted by another program meanwhile.");

    rs.Edit();
    rs.SetField(QStringLiteral("CustFunctionName"), "changed");
    EXPECT_EQ(failureOf([&] { rs.Update(); }), gone);
    rs.CancelUpdate();
    // An Edit without a single SetField must still report the missing row, or the caller would
    // take the row for stored.
    rs.Edit(); // nothing changed, still nothing to store
    EXPECT_EQ(failureOf([&] { rs.Update(); }), gone);
    // A failed update must not leave a transaction of its own open, which would hold up later
    // writers.
    EXPECT_FALSE(db.inTransaction());

    Recordset all = db.OpenRecordset(kTable);
    ASSERT_EQ(all.RecordCount(), 1);
    EXPECT_EQ(all.Field(QStringLiteral("CustErrNum")), Variant(2));
    EXPECT_TRUE(all.Field(QStringLiteral("CustFunctionName")).isNull());
}

TEST_P(EngineTest, MisusedRecordsetsFailClearly) {
    Database db = Database::open(store());
    insert(db, "Demo", 1);
    Recordset readOnly = db.OpenRecordset(Query::readOnly(QStringLiteral("SELECT * FROM [Custom Error Numbers]")));
    Recordset table = db.OpenRecordset(kTable);
    Recordset closed = db.OpenRecordset(kTable);
    closed.Close();

    const QString notOneTable = QStringLiteral("The rows of this query cannot be changed: it is not one table.");
    // Each entry pairs an action with its exact message. The actions hold the recordsets by
    // reference and run in the loop below, while all three still exist. They fail on state alone,
    // so a single row is enough for all.
    const std::vector<std::tuple<const char*, std::function<void()>, QString>> cases = {
        {"AddNew on a query", [&] { readOnly.AddNew(); }, notOneTable},
        {"Edit on a query", [&] { readOnly.Edit(); }, notOneTable},
        {"Delete on a query", [&] { readOnly.Delete(); }, notOneTable},
        {"SetField outside AddNew and Edit", [&] { table.SetField(QStringLiteral("Project"), "x"); },
         QStringLiteral("A field can be set only after AddNew or Edit.")},
        {"Update outside AddNew and Edit", [&] { table.Update(); },
         QStringLiteral("There is no row being added or changed: use AddNew or Edit first.")},
        {"a closed recordset", [&] { closed.Field(QStringLiteral("Project")); },
         QStringLiteral("The recordset has been closed.")},
    };
    for (const auto& [what, action, message] : cases) {
        EXPECT_EQ(failureOf(action), message) << what;
    }
    // None of the misuses added or removed a row.
    EXPECT_EQ(countRows(), 1);
}

TEST_P(EngineTest, ExecuteBindsItsValuesAndChecksTheirCount) {
    Database db = Database::open(store());
    // Pasted into the SQL, this name would turn the condition into [Project] = 'x' OR '1'='1' and
    // delete every row. Bound as a value it matches its own row alone, so one row is left.
    insert(db, "x' OR '1'='1", 1);
    insert(db, "other", 2);

    db.Execute(QStringLiteral("DELETE FROM [Custom Error Numbers] WHERE [Project] = ?1"), {"x' OR '1'='1"});
    EXPECT_EQ(countRows(), 1);
    // A statement with too few values is refused; running it with ?1 unset would compare with null
    // and quietly delete nothing.
    EXPECT_EQ(failureOf([&] { db.Execute(QStringLiteral("DELETE FROM [Custom Error Numbers] WHERE [Project] = ?1")); }),
              QStringLiteral("The query needs 1 values but was given 0."));
}

TEST_P(EngineTest, ExecuteRunsOneStatementOnly) {
    Database db = Database::open(store());

    EXPECT_EQ(failureOf([&] {
                  db.Execute(QStringLiteral("DELETE FROM [Custom Error Numbers]; DROP TABLE [Custom Error Numbers]"));
              }),
              QStringLiteral("Only one statement can be run at a time."));
    // A closing semicolon and a comment do not count as a second statement. This call also shows
    // that the table outlived the refused DROP.
    EXPECT_NO_THROW(db.Execute(QStringLiteral("DELETE FROM [Custom Error Numbers]; -- emptied")));
    EXPECT_EQ(db.OpenRecordset(kTable).RecordCount(), 0);
}

TEST_P(EngineTest, ADoubleQuotedWordIsANameNeverAString) {
    Database db = Database::open(store());
    insert(db, "Demo", 1);

    const QString text = failureOf([&] {
        // SQLite left to itself may take an unknown word in double quotes as a string, so a
        // misspelt field would quietly match no rows. The engine has to report it as an unknown
        // field.
        db.OpenRecordset(Query::readOnly(QStringLiteral("SELECT * FROM [Custom Error Numbers] WHERE \"Projekt\" = 1")));
    });
    EXPECT_EQ(text, QStringLiteral("Item not found in this collection: there is no field named 'Projekt'."));
}

TEST_P(EngineTest, AMissingTableIsNamed) {
    Database db = Database::open(store());
    EXPECT_EQ(failureOf([&] { db.OpenRecordset(QStringLiteral("No Such Table")); }),
              QStringLiteral("The store '%1' has no table 'No Such Table'.").arg(db.path()));
}

TEST_P(EngineTest, WorkspaceTransactionsCoverEveryDatabaseItOpened) {
    const QString other = otherStore();
    DBEngine engine;
    Workspace& ws = engine.Workspaces(0);
    Database first = ws.OpenDatabase(store());
    Database second = ws.OpenDatabase(other);
    // Opens a fresh connection for each count, so it tells committed rows from those the two
    // connections still hold in a transaction.
    const auto rowsIn = [](const QString& where) { return Database::open(where).OpenRecordset(kTable).RecordCount(); };

    // One call starts a transaction on both databases, since both were opened through this
    // workspace beforehand.
    ws.BeginTrans();
    EXPECT_TRUE(first.inTransaction());
    EXPECT_TRUE(second.inTransaction());
    insert(first, "Demo", 1);
    insert(second, "Demo", 1);
    ws.Rollback();
    EXPECT_FALSE(first.inTransaction());
    EXPECT_EQ(rowsIn(store()), 0);
    EXPECT_EQ(rowsIn(other), 0);

    // The workspace can be used again after a rollback. This time the rows stay hidden from other
    // connections until the commit, then show in both stores.
    ws.BeginTrans();
    insert(first, "Demo", 2);
    insert(second, "Demo", 2);
    EXPECT_EQ(rowsIn(store()), 0) << "nothing is seen elsewhere before the commit";
    ws.CommitTrans();
    EXPECT_FALSE(second.inTransaction());
    EXPECT_EQ(rowsIn(store()), 1);
    EXPECT_EQ(rowsIn(other), 1);

    // The commit above closed the transaction, so neither a second commit nor a rollback has
    // anything to act on, and each says so in its own words.
    EXPECT_EQ(failureOf([&] { ws.CommitTrans(); }),
              QStringLiteral("There is no transaction to commit: BeginTrans was not called."));
    EXPECT_EQ(failureOf([&] { ws.Rollback(); }),
              QStringLiteral("There is no transaction to roll back: BeginTrans was not called."));
    EXPECT_EQ(failureOf([&] { engine.Workspaces(1); }),
              QStringLiteral("Item not found in this collection: there is no workspace 1; only workspace 0 exists."));
}

// A file takes one writer at a time, so a transaction over two connections to it would wait on
// itself; a server lets both write and serialises them itself.
TEST_P(EngineTest, AWorkspaceTransactionOverTwoConnectionsToOneStoreIsRefusedOnlyOnAFile) {
    DBEngine engine;
    Workspace& ws = engine.Workspaces(0);
    Database first = ws.OpenDatabase(store());
    Database second = ws.OpenDatabase(store());

    if (onServer()) {
        // A project that is there already: two open transactions adding a project's first row
        // would wait for each other on the server's list of projects.
        insert(first, "Demo", 0);
        ws.BeginTrans();
        insert(first, "Demo", 1);
        insert(second, "Demo", 2);
        ws.CommitTrans();
        // Row 0 was stored before the transaction and rows 1 and 2 came from one connection each,
        // which makes three.
        EXPECT_EQ(countRows(), 3);
        return;
    }
    EXPECT_EQ(failureOf([&] { ws.BeginTrans(); }),
              QStringLiteral("A transaction cannot cover two connections to the store '%1'; close one of them first.")
                  .arg(store()));
    // The refusal is all or nothing: the first connection must not be left inside a transaction
    // the caller believes never began.
    EXPECT_FALSE(first.inTransaction());
    // A closed connection no longer counts as part of the workspace's transaction, so the same
    // BeginTrans now succeeds.
    second.Close();
    ws.BeginTrans();
    EXPECT_TRUE(first.inTransaction());
    ws.Rollback();
}

TEST_P(EngineTest, ATransactionRollsBackUnlessCommitted) {
    Database db = Database::open(store());
    {
        // The block ends without a commit, so the destructor rolls back. This is what undoes the
        // work when an exception leaves such a block early.
        Transaction t(db);
        insert(db, "Demo", 1);
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(countRows(), 0);
    {
        Transaction t(db);
        insert(db, "Demo", 2);
        t.commit();
    }
    EXPECT_EQ(countRows(), 1);
}

// A file takes back the failed statement alone; a server spoils the whole transaction with it, and
// its commit then says so rather than report rows stored that it did not store.
TEST_P(EngineTest, ACommitAfterAFailedStatementNeverReportsRowsItDidNotStore) {
    Database db = Database::open(store());
    Transaction t(db);
    insert(db, "Demo", 1);
    // The number 40000 is above the limit of 32767. It goes through Execute and not through a
    // recordset, so the statement itself fails inside the transaction.
    EXPECT_NE(failureOf([&] { insert(db, "Demo", 40000); }), QStringLiteral("<no failure>"));
    if (onServer()) {
        // On a server even a valid insert is refused after the failure, and the first row is lost
        // with the rest: the count ends at 0.
        EXPECT_EQ(failureOf([&] { insert(db, "Demo", 2); }),
                  QStringLiteral("A statement of this transaction has failed: the store takes nothing more of it "
                                 "until it is rolled back."));
        EXPECT_EQ(failureOf([&] { t.commit(); }),
                  QStringLiteral("The transaction was rolled back, not committed: one of its statements had failed, "
                                 "and nothing of it was stored."));
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(countRows(), 0);
        return;
    }
    // On a file the transaction goes on. Rows 1 and 2 are stored and only 40000 is missing, hence
    // the count of 2.
    insert(db, "Demo", 2);
    t.commit();
    EXPECT_EQ(countRows(), 2);
}

TEST_P(EngineTest, ClosingTheDatabaseKeepsRowsReadableButStopsWrites) {
    // Two full pages, so that the last row lies on a page the recordset has not fetched when the
    // database is closed.
    constexpr int kRows = 2 * RecordRows::kPageRows;
    Database db = Database::open(store());
    {
        Transaction t(db);
        for (int n = 1; n <= kRows; ++n) {
            insert(db, "Demo", n);
        }
        t.commit();
    }
    Recordset rs = db.OpenRecordset(Query::tableRows(kTable, QStringLiteral("ORDER BY [CustErrNum]"), {}));
    // The cursor is opened but not read, so its first row would have to be fetched after the
    // close.
    Cursor rows = db.openCursor(Query::readOnly(QStringLiteral("SELECT [CustErrNum] FROM [Custom Error Numbers]")));
    const QString shown = db.path();
    db.Close();

    EXPECT_FALSE(db.isOpen());
    // The first row belongs to what was already read, so it stays available without a connection.
    EXPECT_EQ(rs.Field(QStringLiteral("CustErrNum")), Variant(1));
    EXPECT_FALSE(rs.isUpdatable());
    const QString closed = QStringLiteral("The connection to the store '%1' has been closed.").arg(shown);
    EXPECT_EQ(failureOf([&] { rs.Edit(); }), closed);
    EXPECT_EQ(failureOf([&] { rs.value(kRows - 1, 0); }), closed) << "a page not yet read";
    EXPECT_EQ(failureOf([&] { rows.next(); }), closed);
    // The database object reports its own closing in other words than the recordset and the
    // cursor, which name the store they were reading from.
    EXPECT_EQ(failureOf([&] { db.OpenRecordset(kTable); }), QStringLiteral("The database has been closed."));
}

TEST_P(EngineTest, ARecordsetKeepsATemporaryDatabaseOpen) {
    DBEngine engine;
    // The database object is a temporary that is gone at the end of this statement. The recordset
    // has to keep the connection alive itself, or the Update below would have nothing to write
    // through.
    Recordset rs = engine.Workspaces(0).OpenDatabase(store()).OpenRecordset(kTable);
    rs.AddNew();
    rs.SetField(QStringLiteral("Project"), "Demo");
    rs.Update();
    EXPECT_EQ(countRows(), 1);
}

} // namespace
} // namespace tw::engine
