/*
 * Checks which store chosenStore() settles on by running one test body over a table of cases. For
 * each case the body writes an ini file or leaves it out, sets or clears an environment variable,
 * then compares the kind and address it gets back. The environment belongs to the whole process,
 * so the fixture notes the variable before each case and puts it back afterwards.
 */
#include "store/StoreLocation.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

struct LocationCase {
    const char* name;
    const char* ini;         // Trapwise.ini of the Windows directory, or nullptr for none
    const char* environment; // TRAPWISE_STORE, or nullptr when unset
    StoreLocation::Kind kind;
    const char* address; // "" for Tallowin.mdb in the current folder
};

void PrintTo(const LocationCase& c, std::ostream* os) {
    *os << c.name;
}

class StoreLocationTest : public test::TempDirTest, public ::testing::WithParamInterface<LocationCase> {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Whether the variable was set is kept apart from its value, because qgetenv gives an
        // empty array both for an unset variable and for an empty one.
        m_had = qEnvironmentVariableIsSet("TRAPWISE_STORE");
        m_old = qgetenv("TRAPWISE_STORE");
    }
    void TearDown() override {
        if (m_had) {
            qputenv("TRAPWISE_STORE", m_old);
        } else {
            qunsetenv("TRAPWISE_STORE");
        }
        TempDirTest::TearDown();
    }

private:
    bool m_had = false;
    QByteArray m_old;
};

TEST_P(StoreLocationTest, TheEnvironmentThenTrapwiseIniThenTheCurrentFolder) {
    const LocationCase& c = GetParam();
    if (c.ini != nullptr) {
        test::writeFile(windir() + QStringLiteral("/Trapwise.ini"), c.ini);
    }
    if (c.environment != nullptr) {
        qputenv("TRAPWISE_STORE", c.environment);
    } else {
        qunsetenv("TRAPWISE_STORE");
    }
    const StoreLocation at = chosenStore();
    EXPECT_EQ(at.kind, c.kind);
    // The test's folder is known only at run time, so the static table holds "" and the full path
    // is built here.
    const QString expected = *c.address == '\0' ? path(QStringLiteral("Tallowin.mdb")) : QString::fromUtf8(c.address);
    EXPECT_EQ(at.address, expected);
    // The address must keep the password of a server URI, as the check above shows, while the text
    // meant for display must leave it out.
    EXPECT_FALSE(at.shown().contains(QLatin1String("s3cr3t"))) << at.shown().toStdString();
}

// An empty value counts as unset in both places, so the next choice applies. The ini value is
// split at its first equals sign: "Server=service=trapwise" gives "service=trapwise".
INSTANTIATE_TEST_SUITE_P(
    Settings, StoreLocationTest,
    ::testing::Values(
        LocationCase{"NothingSet", nullptr, nullptr, StoreLocation::Kind::File, ""},
        LocationCase{"OtherSectionsOnly", "[Workgroup]\nWorkgroupUser=Clerk\n", nullptr, StoreLocation::Kind::File, ""},
        LocationCase{"ServerInIni", "[Workgroup]\nWorkgroupUser=Clerk\n\n[Store]\nServer = service=trapwise\n", nullptr,
                     StoreLocation::Kind::Server, "service=trapwise"},
        LocationCase{"ServerUriInIni", "[store]\nserver=postgresql://ann:s3cr3t@db/team\n", nullptr,
                     StoreLocation::Kind::Server, "postgresql://ann:s3cr3t@db/team"},
        LocationCase{"EmptyServerInIni", "[Store]\nServer=\n", nullptr, StoreLocation::Kind::File, ""},
        LocationCase{"EnvironmentOverIni", "[Store]\nServer=service=trapwise\n", "host=other dbname=x",
                     StoreLocation::Kind::Server, "host=other dbname=x"},
        LocationCase{"EnvironmentFolderOverIni", "[Store]\nServer=service=trapwise\n", "/srv/team",
                     StoreLocation::Kind::File, "/srv/team/Tallowin.mdb"},
        LocationCase{"EmptyEnvironmentIsUnset", "[Store]\nServer=service=trapwise\n", "", StoreLocation::Kind::Server,
                     "service=trapwise"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw
