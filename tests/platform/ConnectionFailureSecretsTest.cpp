/*
 * Checks that a failed PostgreSQL connection does not repeat a secret from its address, either in
 * the failure's text or in what shownAddress returns. The secret settings come from libpq itself,
 * and each is put into every address pattern in turn, with one fixed value to search for. The
 * patterns cover key-value strings and URIs, both well-formed and malformed, since parsing errors
 * may quote part of their input.
 */
#include "platform/Failure.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/ServerAddress.h"
#include "support/CaseNames.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw::engine::pg {
namespace {

constexpr const char* kSecret = "Sq3cr3tZ";

/// Every setting libpq marks as secret, as this libpq knows them.
std::vector<std::string> secretSettings() {
    std::vector<std::string> names;
    PQconninfoOption* defaults = PQconndefaults();
    for (const PQconninfoOption* o = defaults; o != nullptr && o->keyword != nullptr; ++o) {
        // libpq sets dispchar to an asterisk for values to be hidden in a dialog, such as
        // password. An option list ends with a null keyword, and PQconndefaults returns null when
        // out of memory, so the loop tests both.
        if (o->dispchar != nullptr && o->dispchar[0] == '*') {
            names.emplace_back(o->keyword);
        }
    }
    // The names are copied into strings before this frees the array that held them.
    PQconninfoFree(defaults);
    return names;
}

/// What a refused connection to address says; no server is reached, the socket folder is absent.
QString connectionFailure(const std::string& address) {
    try {
        PgConnection::open(QString::fromStdString(address));
    } catch (const Failure& failure) {
        return failure.text();
    }
    return QStringLiteral("(connected)");
}

struct AddressCase {
    const char* name;
    const char* address; // %s stands for the setting, %v for its value
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.address;
}

// Each search starts from the beginning again, and the loops end because neither a setting's name
// nor the secret contains a placeholder. Other percent sequences stay as they are: for password,
// %s=%v%zz becomes password=, the secret and then %zz, which is still a bad escape.
std::string filled(std::string text, const std::string& setting, const std::string& value) {
    for (std::size_t at; (at = text.find("%s")) != std::string::npos;) {
        text.replace(at, 2, setting);
    }
    for (std::size_t at; (at = text.find("%v")) != std::string::npos;) {
        text.replace(at, 2, value);
    }
    return text;
}

class ConnectionFailureSecretTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ConnectionFailureSecretTest, NoSecretSettingIsQuotedBack) {
    const std::vector<std::string> secrets = secretSettings();
    // With an empty list the loop below would check nothing and the test would pass.
    ASSERT_FALSE(secrets.empty());
    for (const std::string& setting : secrets) {
        const std::string address = filled(GetParam().address, setting, kSecret);
        const QString message = connectionFailure(address);
        EXPECT_FALSE(message.contains(QLatin1String(kSecret))) << address << "\n" << message.toStdString();
        EXPECT_FALSE(shownAddress(QString::fromStdString(address)).contains(QLatin1String(kSecret))) << address;
    }
}

// Patterns without %s put the secret in the password part of a URI, so they give the same address
// for each setting.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ConnectionFailureSecretTest,
    ::testing::Values(AddressCase{"Pairs", "host=/nonexistent-trapwise dbname=team %s=%v"},
                      AddressCase{"QuotedPairs", "host=/nonexistent-trapwise dbname=team %s='%v x'"},
                      AddressCase{"UnterminatedQuote", "host=/nonexistent-trapwise %s='%v"},
                      AddressCase{"MissingEquals", "host=/nonexistent-trapwise %s %v"},
                      AddressCase{"UnknownSettingAfterSecret", "host=/nonexistent-trapwise %s=%v bogus=1"},
                      AddressCase{"UriParameter", "postgresql:///team?host=/nonexistent-trapwise&%s=%v"},
                      AddressCase{"UriBadPercentEscape", "postgresql:///team?host=/nonexistent-trapwise&%s=%v%zz"},
                      AddressCase{"UriNulEscape", "postgresql:///team?host=/nonexistent-trapwise&%s=%v%00"},
                      AddressCase{"UriExtraEquals", "postgresql:///team?host=/nonexistent-trapwise&%s=%v=x"},
                      AddressCase{"UriUnknownParameter", "postgresql:///team?%s=%v&bogus=1"},
                      AddressCase{"UriUserPassword", "postgresql://ann:%v@%2Fnonexistent-trapwise/team"},
                      AddressCase{"UriUnclosedIpv6", "postgresql://ann:%v@[::1/team"},
                      AddressCase{"UriEmptyIpv6", "postgresql://ann:%v@[]/team"},
                      AddressCase{"UriBadCharacterAfterIpv6", "postgresql://ann:%v@[::1]x/team"},
                      AddressCase{"UriPasswordBadPercentEscape", "postgresql://ann:%v%zz@db/team"},
                      AddressCase{"UriPasswordQuote", "postgresql://ann:a\"%v%zz@db/team"},
                      AddressCase{"UriBadPort", "postgresql://ann:%v@db:port/team"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::engine::pg
