/*
 * Checks how handler templates are set, found and cleared, where a template belongs either to one
 * project or to the store as a whole. A look-up for a project gives its own template, else the
 * store's, else nothing. The look-up and clearing tests run on both kinds of store, and useStore
 * must be called before store() is opened. The last test works on a SQLite file and compares its
 * schema before and after use.
 */
#include "store/HandlerTemplates.h"
#include "platform/Engine.h"
#include "support/RawSqlite.h"
#include "support/StoreCaseTest.h"

#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace tw {
namespace {

using test::StoreKind;

// One template to set before the look-up; without a project it is the store's own.
struct Kept {
    std::optional<QString> project;
    const char* text;
};

struct LookupCase {
    const char* name;
    std::vector<Kept> set;
    QString asked;
    std::optional<QString> expected;
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

class TemplateLookup : public test::StoreCaseTest,
                       public ::testing::WithParamInterface<std::tuple<LookupCase, StoreKind>> {};

TEST_P(TemplateLookup, FindsTheProjectsOwnElseTheStores) {
    const LookupCase& c = std::get<0>(GetParam());
    useStore(std::get<1>(GetParam()));
    engine::Database db = engine::Database::open(store());
    // Templates are set in the listed order, which matters when two entries name the same project:
    // the later one replaces the earlier.
    for (const Kept& k : c.set) {
        templates::set(db, k.project, QString::fromUtf8(k.text));
    }
    EXPECT_EQ(templates::forProject(db, c.asked), c.expected);
}

// An empty optional in the place of a project name addresses the store's own template.
const std::optional<QString> kStore;

// FoldedSpelling needs more than a change of case: "Straße" and "STRASSE" differ in length and
// still name one project. SetTwiceKeepsTheLast also shows that a line break in the text comes back
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateLookup,
    ::testing::Combine(
        ::testing::Values(
            LookupCase{"NoneSet", {}, QStringLiteral("Billing"), std::nullopt},
            LookupCase{"StoreOnly", {{kStore, "store"}}, QStringLiteral("Billing"), QStringLiteral("store")},
            LookupCase{"ProjectWins",
                       {{kStore, "store"}, {QStringLiteral("Billing"), "billing"}},
                       QStringLiteral("BILLING"),
                       QStringLiteral("billing")},
            LookupCase{"OtherProjectTakesTheStores",
                       {{kStore, "store"}, {QStringLiteral("Billing"), "billing"}},
                       QStringLiteral("Payroll"),
                       QStringLiteral("store")},
            LookupCase{"FoldedSpelling",
                       {{QString::fromUtf8("Straße"), "strasse"}},
                       QStringLiteral("STRASSE"),
                       QStringLiteral("strasse")},
            LookupCase{"SetTwiceKeepsTheLast",
                       {{QStringLiteral("Billing"), "first"}, {QStringLiteral("billing"), "second\r\nline"}},
                       QStringLiteral("Billing"),
                       QStringLiteral("second\r\nline")}),
        test::kBothStores),
    [](const auto& info) { return test::crossedName(info, std::get<0>(info.param).name); });

class TemplateKeeping : public test::StoreCaseTest, public ::testing::WithParamInterface<StoreKind> {};

TEST_P(TemplateKeeping, ClearRemovesOnlyItsOwn) {
    useStore(GetParam());
    engine::Database db = engine::Database::open(store());
    // Clearing reports whether there was a template to remove, so it is false before the first
    // set.
    EXPECT_FALSE(templates::clear(db, QStringLiteral("Billing")));
    templates::set(db, kStore, QStringLiteral("store"));
    templates::set(db, QStringLiteral("Billing"), QStringLiteral("billing"));
    EXPECT_TRUE(templates::clear(db, QStringLiteral("BILLING")));
    // kept looks at the project's own template alone, whereas forProject on the next line falls
    // back to the store's.
    EXPECT_EQ(templates::kept(db, QStringLiteral("Billing")), std::nullopt);
    EXPECT_EQ(templates::forProject(db, QStringLiteral("Billing")), QStringLiteral("store"));
    EXPECT_TRUE(templates::clear(db, kStore));
    EXPECT_EQ(templates::forProject(db, QStringLiteral("Billing")), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Engines, TemplateKeeping, test::kBothStores, test::storeKindName);

class TemplateTable : public test::TempDirTest {};

TEST_F(TemplateTable, AStoreGainsItOnTheFirstSetAndTheOldTablesStayAsTheyWere) {
    const QString file = makeStore();
    const auto schema = [&](const char* where) {
        // Indexes that SQLite makes itself have a NULL [sql]; without ifnull the whole joined text
        // would be NULL and the entry's name would be lost from the comparison.
        return test::columnRaw(test::openRaw(file).get(),
                               QStringLiteral("SELECT [type] || ' ' || [name] || ' ' || ifnull([sql], '') FROM "
                                              "sqlite_schema WHERE %1 ORDER BY [name]")
                                   .arg(QLatin1String(where)));
    };
    const char* const others = "[tbl_name] <> 'Handler Templates'";
    const char* const own = "[tbl_name] = 'Handler Templates'";
    const auto before = schema(others);
    {
        engine::Database db = engine::Database::open(file);
        // Looking up and clearing must both cope with a missing table and must not create it,
        // which the empty schema below confirms.
        EXPECT_EQ(templates::forProject(db, QStringLiteral("Billing")), std::nullopt);
        EXPECT_FALSE(templates::clear(db, kStore));
    }
    EXPECT_TRUE(schema(own).empty());
    {
        engine::Database db = engine::Database::open(file);
        templates::set(db, kStore, QStringLiteral("store"));
    }
    EXPECT_FALSE(schema(own).empty());
    // The comparison covers the SQL text as well as the names, so a changed definition in another
    // table, index or trigger would show.
    EXPECT_EQ(schema(others), before);
}

} // namespace
} // namespace tw
