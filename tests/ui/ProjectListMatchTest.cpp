#include "ui/ProjectListModel.h"

#include "store/ProjectList.h"
#include "support/StoreOfKind.h"
#include "support/TempDirTest.h"

#include <QAbstractItemModelTester>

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

class ProjectListMatchTest : public TempDirTest, public ::testing::WithParamInterface<std::tuple<StoreKind, Sought>> {};

// The project box's own look-up of a whole name finds what a walk through every row finds.
TEST_P(ProjectListMatchTest, FindsAWholeNameAsAWalkThroughEveryRowDoes) {
    const auto& [kind, sought] = GetParam();
    const StoreOfKind store(kind, dir());
    {
        engine::Database db = engine::Database::open(store.address());
        std::int64_t number = 32767;
        for (const char* name : kStored) {
            db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES (?1, ?2)"),
                       {Variant(QString::fromUtf8(name)), Variant(number--)});
        }
        db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES (?1, 1)"),
                   {Variant::null()});
    }
    DataSource source(QStringLiteral("Data2"));
    source.setDatabaseName(store.address());
    {
        engine::Database db = engine::Database::open(store.address());
        source.setRecordSource(projectlist::ensuredListQuery(db));
    }
    source.Refresh();
    ProjectListModel model(source);
    const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.reload();
    ASSERT_EQ(model.rowCount(), static_cast<int>(std::size(kStored)) + 1);

    const QString text = QString::fromUtf8(sought.text);
    const Qt::CaseSensitivity cs = sought.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int walked = -1;
    for (int r = 0; r < model.rowCount() && walked < 0; ++r) {
        if (QString::compare(model.data(model.index(r, 0)).toString(), text, cs) == 0) {
            walked = r;
        }
    }
    const Qt::MatchFlags flags =
        sought.caseSensitive ? Qt::MatchFixedString | Qt::MatchCaseSensitive : Qt::MatchFlags(Qt::MatchFixedString);
    const QModelIndexList found = model.match(model.index(0, 0), Qt::DisplayRole, text, 1, flags);
    EXPECT_EQ(found.isEmpty() ? -1 : found.front().row(), walked);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProjectListMatchTest, ::testing::Combine(kBothStores, ::testing::ValuesIn(kSought)),
                         [](const auto& info) {
                             return std::get<1>(info.param).name + onStore(std::get<0>(info.param));
                         });

} // namespace
} // namespace tw::test
