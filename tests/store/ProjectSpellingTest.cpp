/*
 * Checks how a typed project name is mapped to the spelling already stored, with the typed text
 * returned when nothing matches. Each case fills a store, either with its kept list of names or
 * with that list removed, and both must give the same answer. Matching goes beyond ASCII case, to
 * accented letters, ligatures and the sharp s.
 */
#include "store/ProjectSpelling.h"
#include "platform/Engine.h"
#include "support/RawSqlite.h"
#include "support/TempDirTest.h"

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace tw {
namespace {

struct SpellingCase {
    const char* name;
    std::vector<const char*> stored;
    Variant typed;
    const char* expected;
};

void PrintTo(const SpellingCase& c, std::ostream* out) {
    *out << c.name;
}

// With the store's kept list, and without it (a store older versions made, read as it is).
class StoredSpelling : public test::TempDirTest, public ::testing::WithParamInterface<std::tuple<SpellingCase, bool>> {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        m_store = makeStore();
        const test::RawDb db = test::openRaw(m_store);
        // The second parameter says whether the kept list stays. The triggers go along with the
        // table, since they would otherwise still act on the inserts below.
        if (!std::get<1>(GetParam())) {
            test::execRaw(db.get(), QStringLiteral("DROP TRIGGER [Project Names on insert]; DROP TRIGGER [Project "
                                                   "Names on delete]; DROP TRIGGER [Project Names on update]; "
                                                   "DROP TABLE [Project Names]"));
        }
        // Numbers count down from 32767, so names stored later get lower numbers.
        int number = 32767;
        for (const char* name : std::get<0>(GetParam()).stored) {
            const test::RawStatement insert = test::prepareRaw(
                db.get(),
                QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES (?1, ?2)"));
            // A length of -1 lets SQLite read up to the terminating zero, and SQLITE_STATIC spares
            // a copy because the name outlives the statement.
            sqlite3_bind_text(insert.get(), 1, name, -1, SQLITE_STATIC);
            sqlite3_bind_int(insert.get(), 2, number--);
            EXPECT_EQ(sqlite3_step(insert.get()), SQLITE_DONE) << sqlite3_errmsg(db.get());
        }
    }
    QString m_store;
};

TEST_P(StoredSpelling, MapsTheTypedNameToTheStoredOne) {
    const SpellingCase& c = std::get<0>(GetParam());
    engine::Database db = engine::Database::open(m_store);
    const Variant got = storedProjectSpelling(db, c.typed);
    // Holds for an empty Variant too: EmptyAsEmptyText expects a text of no length, not a null.
    ASSERT_TRUE(got.isText());
    EXPECT_EQ(got.toText(), QString::fromUtf8(c.expected));
}

// A match that differs only in ASCII case comes before a wider one: "äRGER" gives "ärger" although
// "Ärger" is stored too. When only wider matches exist, the first in list order wins: "äRGERÖ"
// gives "ÄrgerÖ", which sorts before "ärgerö" though it was stored second.
const SpellingCase kCases[] = {
    {"NonAsciiCase", {"Billing", "Ärger"}, Variant("ärger"), "Ärger"},
    {"NonAsciiUpper", {"ärger"}, Variant("ÄRGER"), "ärger"},
    {"AsciiCase", {"Demo"}, Variant("DEMO"), "Demo"},
    {"ExactSpelling", {"Demo"}, Variant("Demo"), "Demo"},
    {"NoStoredMatchAsTyped", {"Billing"}, Variant("Ärger"), "Ärger"},
    {"EmptyStoreAsTyped", {}, Variant("ärger"), "ärger"},
    {"SharpS", {"STRASSE"}, Variant("straße"), "STRASSE"},
    {"CapitalSharpS", {"Straße"}, Variant("STRAẞE"), "Straße"},
    {"Ligature", {"Fix"}, Variant("ﬁx"), "Fix"},
    {"KelvinSign", {"Kelvin"}, Variant("\u212Aelvin"), "Kelvin"},
    {"StoresOwnMatchFirst", {"Ärger", "ärger"}, Variant("äRGER"), "ärger"},
    {"FirstInListOrder", {"ärgerö", "ÄrgerÖ"}, Variant("äRGERÖ"), "ÄrgerÖ"},
    {"OtherLettersDiffer", {"Ärger"}, Variant("Arger"), "Arger"},
    {"EmptyAsEmptyText", {"", "Billing"}, Variant(), ""},
    {"TypedBeyondStoredAscii", {"Zeta", "Strasse"}, Variant("STRAẞE"), "Strasse"},
    {"AsciiBeforeBeyond", {"Straße", "STRASSE"}, Variant("STRAẞE"), "STRASSE"},
    {"BeyondAmongMany", {"Alpha", "Straße", "Zeta", "Émile"}, Variant("ÉMILE"), "Émile"},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoredSpelling, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<SpellingCase, bool>>& info) {
                             // The suffix keeps the two runs of a case apart, as test names within
                             // a suite must be unique.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_KeptList" : "_FromRows");
                         });

} // namespace
} // namespace tw
