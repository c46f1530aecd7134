/*
 * Checks two decisions made on the text of a store address: whether it means a database server or
 * a folder, and how a server address may be shown to people. Each has a table of cases and one
 * parameterized test; nothing connects to a server or looks at the disk.
 */
#include "platform/pg/ServerAddress.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace tw::engine::pg {
namespace {

struct AddressCase {
    const char* name;
    const char* text;
    bool server;
};

// Failed cases are printed as the address and not as the raw bytes of the struct.
void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.text;
}

class ServerAddressKindTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServerAddressKindTest, TellsAServerFromAFolder) {
    EXPECT_EQ(isServerAddress(QString::fromUtf8(GetParam().text)), GetParam().server);
}

// The scheme counts in either case, and an equals sign alone does not decide: "service=trapwise"
// is a server, but "./a=b" and "/srv/a=b" are folders. Empty text is no server.
INSTANTIATE_TEST_SUITE_P(Texts, ServerAddressKindTest,
                         ::testing::Values(AddressCase{"Uri", "postgresql://db.example/trapwise", true},
                                           AddressCase{"ShortUri", "postgres://db/x", true},
                                           AddressCase{"UpperCaseUri", "PostgreSQL://db/x", true},
                                           AddressCase{"Service", "service=trapwise", true},
                                           AddressCase{"Pairs", "host=db dbname=trapwise", true},
                                           AddressCase{"AbsoluteFolder", "/srv/trapwise", false},
                                           AddressCase{"RelativeFolder", "team", false},
                                           AddressCase{"FolderWithEquals", "/srv/a=b", false},
                                           AddressCase{"RelativeFolderWithEquals", "./a=b", false},
                                           AddressCase{"Empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// mustShow is a part that has to remain once the password is gone, so that an empty result cannot
// pass.
struct ShownCase {
    const char* name;
    const char* address;
    const char* mustShow;
};

void PrintTo(const ShownCase& c, std::ostream* os) {
    *os << c.address;
}

class ShownAddressTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownAddressTest, KeepsEverySettingButThePassword) {
    const QString shown = shownAddress(QString::fromUtf8(GetParam().address));
    EXPECT_FALSE(shown.contains(QLatin1String("s3cr3t"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8(GetParam().mustShow))) << shown.toStdString();
}

// URIs are shown as pairs: the user ann becomes "user=ann" and the path /team "dbname=team". With
// an unclosed quote the settings cannot be told apart, so a message is expected and the password
// must not appear in it.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ShownAddressTest,
    ::testing::Values(ShownCase{"PairsWithPassword", "host=db password=s3cr3t dbname=team", "dbname=team"},
                      ShownCase{"QuotedPassword", "host=db password='s3cr3t x' dbname=team", "host=db"},
                      ShownCase{"UriWithPassword", "postgresql://ann:s3cr3t@db/team", "user=ann"},
                      ShownCase{"UriPasswordParameter", "postgresql://db/team?password=s3cr3t", "dbname=team"},
                      ShownCase{"Service", "service=trapwise", "service=trapwise"},
                      ShownCase{"Unreadable", "host='db password=s3cr3t", "cannot be read"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::engine::pg
