/*
 * Checks the model's match() against a plain walk: both must name the same first row, or both
 * none. Each test fills a temporary store through its own connection, lets a DataSource read the
 * list, reloads the model from it and then compares the two answers. The short list tries many
 * kinds of names; the long one seeks a dozen names among some 1,500 rows. Both run for the store
 * kinds in kBothStores.
 */
#include "ui/ProjectListModel.h"

#include "store/ProjectList.h"
#include "support/StoreOfKind.h"
#include "support/TempDirTest.h"

#include <QAbstractItemModelTester>

#include <map>

namespace tw::test {
namespace {

// Names that sort apart in byte order and in letter case: punctuation between the capitals and
// the small letters, digits, a name beyond ASCII, the empty name and a project without one.
const char* const kStored[] = {"Billing", "billing2", "a_b",     "A-b",   "[x]", "Zeta",  "~tilde",
                               "10",      "9",        "O'Brien", "Ärger", "",    "alpha", "BILLING3"};

struct Sought {
    const char* name;
    const char* text;
    bool caseSensitive;
};

void PrintTo(const Sought& s, std::ostream* os) {
    *os << s.name;
}

// The expected row is not written down, since the walk works it out. Several texts hold characters
// with a meaning in SQL, such as the underscore, the bracket and the apostrophe, and must match
// only as themselves. "Bill" and "Billing22" must not find "Billing", and "zeta" with case must
// not find "Zeta".
const Sought kSought[] = {
    {"SameCase", "Billing", false},
    {"OtherCase", "bILLING", false},
    {"CaseSensitiveHit", "Zeta", true},
    {"CaseSensitiveMiss", "zeta", true},
    {"Underscore", "A_B", false},
    {"Dash", "a-B", false},
    {"Bracket", "[X]", false},
    {"Tilde", "~TILDE", false},
    {"Digits", "10", false},
    {"SingleDigit", "9", false},
    {"Apostrophe", "o'brien", false},
    {"BeyondAscii", "ärger", false},
    {"Last", "billing3", false},
    {"First", "10", true},
    {"Absent", "Payroll", false},
    {"AbsentBetween", "Billing1", false},
    {"PrefixOnly", "Bill", false},
    {"Longer", "Billing22", false},
};

/// Gives the data source the project box's list of the store, read.
void listProjects(DataSource& source, const QString& store) {
    source.setDatabaseName(store);
    {
        // The scope ends this connection before Refresh() reads the list.
        engine::Database db = engine::Database::open(store);
        source.setRecordSource(projectlist::ensuredListQuery(db));
    }
    source.Refresh();
}

class ProjectListMatchTest : public TempDirTest, public ::testing::WithParamInterface<std::tuple<StoreKind, Sought>> {};

// The project box's own look-up of a whole name finds what a walk through every row finds.
TEST_P(ProjectListMatchTest, FindsAWholeNameAsAWalkThroughEveryRowDoes) {
    const auto& [kind, sought] = GetParam();
    const StoreOfKind store(kind, dir());
    {
        engine::Database db = engine::Database::open(store.address());
        // Counts down so that no two names share a number: the 14 names get 32767 to 32754.
        std::int64_t number = 32767;
        for (const char* name : kStored) {
            db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES (?1, ?2)"),
                       {Variant(QString::fromUtf8(name)), Variant(number--)});
        }
        db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES (?1, 1)"),
                   {Variant::null()});
    }
    DataSource source(QStringLiteral("Data2"));
    listProjects(source, store.address());
    ProjectListModel model(source);
    const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.reload();
    // One more than kStored, for the row whose project is Null: 14 + 1 = 15.
    ASSERT_EQ(model.rowCount(), static_cast<int>(std::size(kStored)) + 1);

    const QString text = QString::fromUtf8(sought.text);
    const Qt::CaseSensitivity cs = sought.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int walked = -1;
    // Stops at the first match; walked stays -1 when no row has the name.
    for (int r = 0; r < model.rowCount() && walked < 0; ++r) {
        if (QString::compare(model.data(model.index(r, 0)).toString(), text, cs) == 0) {
            walked = r;
        }
    }
    // MatchFixedString ignores case unless MatchCaseSensitive is added, which keeps it in line
    // with cs in the walk above.
    const Qt::MatchFlags flags =
        sought.caseSensitive ? Qt::MatchFixedString | Qt::MatchCaseSensitive : Qt::MatchFlags(Qt::MatchFixedString);
    const QModelIndexList found = model.match(model.index(0, 0), Qt::DisplayRole, text, 1, flags);
    EXPECT_EQ(found.isEmpty() ? -1 : found.front().row(), walked);
}

// A list long enough that the look-up narrows it by samples before it halves.
class LongProjectListMatchTest : public TempDirTest, public ::testing::WithParamInterface<StoreKind> {};

TEST_P(LongProjectListMatchTest, FindsEveryKindOfNameAsAWalkThroughEveryRowDoes) {
    const StoreOfKind store(GetParam(), dir());
    {
        engine::Database db = engine::Database::open(store.address());
        // One transaction holds all 1,514 inserts and is committed before the scope ends, so the
        // source reads the full list afterwards.
        engine::Transaction t(db);
        std::int64_t number = 32767;
        const auto add = [&](const QString& name) {
            db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES (?1, ?2)"),
                       {Variant(name), Variant(number--)});
        };
        for (int i = 0; i < 1500; ++i) {
            // Pads to four digits and writes every third name in capitals: 0 gives PROJ0000, 1
            // gives Proj0001, 750 gives PROJ0750.
            add(QStringLiteral("%1%2")
                    .arg(i % 3 == 0 ? QStringLiteral("PROJ") : QStringLiteral("Proj"))
                    .arg(i, 4, 10, QLatin1Char('0')));
        }
        for (const char* name : kStored) {
            add(QString::fromUtf8(name));
        }
        t.commit();
    }
    DataSource source(QStringLiteral("Data2"));
    listProjects(source, store.address());
    ProjectListModel model(source);
    model.reload();
    ASSERT_EQ(model.rowCount(), 1500 + static_cast<int>(std::size(kStored)));
    // Mixes hits in another case, such as proj0750 for PROJ0750, with near misses: Proj0750a
    // extends a stored name, and Proj9999 lies past the last number, 1499.
    const QStringList sought{QStringLiteral("proj0000"), QStringLiteral("PROJ0001"),  QStringLiteral("proj0750"),
                             QStringLiteral("Proj1499"), QStringLiteral("Proj0750a"), QStringLiteral("Proj9999"),
                             QStringLiteral("Billing"),  QStringLiteral("~TILDE"),    QStringLiteral("[x]"),
                             QStringLiteral("10"),       QStringLiteral("Aaa"),       QStringLiteral("zzz")};
    std::map<QString, int> firstRow; // by the name in small letters, from one walk through every row
    // Goes from the last row to the first, so where names differ only in case the lowest row is
    // written last and stays.
    for (int r = model.rowCount() - 1; r >= 0; --r) {
        firstRow[model.data(model.index(r, 0)).toString().toLower()] = r;
    }
    for (const QString& text : sought) {
        const auto at = firstRow.find(text.toLower());
        const int walked = at == firstRow.end() ? -1 : at->second;
        const QModelIndexList found = model.match(model.index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchFixedString);
        EXPECT_EQ(found.isEmpty() ? -1 : found.front().row(), walked) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LongProjectListMatchTest, kBothStores, storeKindName);

INSTANTIATE_TEST_SUITE_P(Engines, ProjectListMatchTest, ::testing::Combine(kBothStores, ::testing::ValuesIn(kSought)),
                         [](const auto& info) {
                             // GoogleTest needs unique test names, and each Sought comes once per
                             // store kind, so the store is part of the name.
                             return std::get<1>(info.param).name + onStore(std::get<0>(info.param));
                         });

} // namespace
} // namespace tw::test
