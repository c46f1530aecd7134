/*
 * Writes a journal to text, parses it back and expects an equal one, using file names that a text
 * format could easily damage. The name is held as bytes, so it need not be valid UTF-8.
 */
#include "core/SourceJournal.h"

#include <QByteArray>

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace tw {
namespace {

struct JournalCase {
    const char* name;
    QByteArray file;
    bool kept; // parse gives the journal back
};

void PrintTo(const JournalCase& c, std::ostream* os) {
    *os << c.name;
}

class SourceJournalTest : public ::testing::TestWithParam<JournalCase> {};

TEST_P(SourceJournalTest, KeepsTheFileNameByteForByte) {
    SourceJournal written;
    written.project = QStringLiteral("Demo");
    written.file = GetParam().file;
    written.temporary = ".copy.trapwise-new.x";
    written.oldDigest = contentDigest("old");
    written.newDigest = contentDigest("new");
    written.rows = {{32767, QStringLiteral("First")}};
    const std::optional<SourceJournal> read = SourceJournal::parse(written.text());
    if (GetParam().kept) {
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, written);
    } else {
        EXPECT_FALSE(read.has_value());
    }
}

// The byte 0xE9 followed by a full stop is not valid UTF-8, and a line break could be taken for
// the end of an entry, yet both names must survive. A name with a folder in front can be written,
// but parse then refuses the whole journal.
INSTANTIATE_TEST_SUITE_P(Names, SourceJournalTest,
                         ::testing::Values(JournalCase{"Plain", "One.bas", true},
                                           JournalCase{"NotUtf8", "caf\xe9.bas", true},
                                           JournalCase{"LineBreak", "two\nlines.bas", true},
                                           JournalCase{"FromAnotherFolder", "up/One.bas", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw
