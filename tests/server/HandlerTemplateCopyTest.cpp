/*
 * Copies handler templates between a store file and a server store, in both directions, and checks
 * the count copyStore returns and what the target then holds. A target that already has a template
 * must be refused and keep it.
 */
#include "platform/Engine.h"
#include "store/HandlerTemplates.h"
#include "store/Schema.h"
#include "store/StoreCopy.h"
#include "support/ServerTest.h"

#include <optional>

namespace tw::test {
namespace {

class HandlerTemplateCopyTest : public ServerTest {};

TEST_F(HandlerTemplateCopyTest, TemplatesGoToTheServerAndBack) {
    const QString file = makeStore();
    {
        engine::Database db = engine::Database::open(file);
        templates::set(db, std::nullopt, QStringLiteral("store\r\n"));
        // Looked up below as STRASSE, so the match has to treat ß and SS as equal, which plain
        // lower-casing would not.
        templates::set(db, QString::fromUtf8("Straße"), QString::fromUtf8("Ärger\n"));
    }
    const QString server = makeServerStore();
    EXPECT_EQ(copyStore(storeAt(dir()), storeAt(server)).templates, 2);

    const QString back = path(QStringLiteral("back"));
    ASSERT_TRUE(QDir().mkpath(back));
    createStore(back + QStringLiteral("/Tallowin.mdb"));
    EXPECT_EQ(copyStore(storeAt(server), storeAt(back)).templates, 2);
    engine::Database db = engine::Database::open(back + QStringLiteral("/Tallowin.mdb"));
    EXPECT_EQ(templates::forProject(db, QStringLiteral("STRASSE")), QString::fromUtf8("Ärger\n"));
    // Billing has no template of its own and gets the store's.
    EXPECT_EQ(templates::forProject(db, QStringLiteral("Billing")), QStringLiteral("store\r\n"));
}

TEST_F(HandlerTemplateCopyTest, ATargetHoldingATemplateIsRefused) {
    makeStore();
    const QString server = makeServerStore();
    {
        engine::Database db = engine::Database::open(server);
        templates::set(db, std::nullopt, QStringLiteral("kept"));
    }
    // A template alone is enough for the target to count as holding rows.
    EXPECT_NE(failureOf([&] { copyStore(storeAt(dir()), storeAt(server)); }).indexOf(QStringLiteral("holds rows")), -1);
    engine::Database db = engine::Database::open(server);
    EXPECT_EQ(templates::kept(db, std::nullopt), QStringLiteral("kept"));
}

TEST_F(HandlerTemplateCopyTest, AStoreWithoutTemplatesGivesNone) {
    makeStore();
    const QString server = makeServerStore();
    EXPECT_EQ(copyStore(storeAt(dir()), storeAt(server)).templates, 0);
    engine::Database db = engine::Database::open(server);
    // Having no template is reported as nullopt, which differs from an empty text.
    EXPECT_EQ(templates::forProject(db, QStringLiteral("Billing")), std::nullopt);
}

} // namespace
} // namespace tw::test
