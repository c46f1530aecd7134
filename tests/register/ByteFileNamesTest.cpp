/*
 * Puts a module whose file name is not valid UTF-8 beside a fresh store, runs the check and number
 * commands on it, and looks at exit status, printed text, file contents and folder listing.
 * Arguments travel as bytes through pathFromBytes into runStoreTool, whose two outputs are caught
 * in temporary files and come back as a ToolRun. Because the tool runs in this process, the
 * relative names in the cases are resolved against the process's own current directory. The last
 * test takes the byte conversion by itself, without store or tool.
 */
#include "platform/PathBytes.h"
#include "register/Output.h"
#include "register/StoreTool.h"
#include "support/TempDirTest.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tw {
namespace {

// The handler statement stands on the second line, which is the 2 in the findings expected below.
// The store starts without a row for 32767, so check has exactly this to report.
constexpr const char* kUnregistered = "Sub First()\r\n    On Error GoTo err_32767\r\n    Exit Sub\r\nerr_32767:\r\n"
                                      "    MsgBox \"Refer to Error number 32767 \"\r\nEnd Sub\r\n";

/// A name that is no UTF-8: "café.bas" in Windows-1252.
const QByteArray kName("caf\xe9.bas");

// unique_ptr does not call its deleter for a null pointer, so fclose is not handed one from here.
// Closing a file made by tmpfile also removes it.
struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

// The status stays -1 until runStoreTool has returned, which no case expects.
struct ToolRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

/// Runs the store tool in this process, so that its arguments are bytes as a shell gives them.
ToolRun runTool(const QList<QByteArray>& args) {
    const std::unique_ptr<std::FILE, FileCloser> outFile(std::tmpfile());
    const std::unique_ptr<std::FILE, FileCloser> errFile(std::tmpfile());
    ToolRun run;
    {
        // The block ends both Output objects before their files are read back, so nothing they
        // still hold at that point can be missed.
        reg::Output out(outFile.get());
        reg::Output err(errFile.get());
        QStringList texts;
        for (const QByteArray& a : args) {
            // Arguments take the same conversion as the file names in the tests, so the byte 0xE9
            // reaches the tool as it would from a command line.
            texts << pathFromBytes(a);
        }
        run.status = runStoreTool(texts, out, err);
    }
    // The pairs borrow the FILE pointers; the unique_ptrs above keep ownership and close them on
    // return.
    for (auto [file, into] : {std::pair{outFile.get(), &run.out}, std::pair{errFile.get(), &run.err}}) {
        // Writing left the position at the end, where a read would return nothing.
        std::rewind(file);
        char block[4096];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) {
            // The count from fread is passed on, since the block has no terminating zero and the
            // last read is usually shorter than the block.
            into->append(block, static_cast<qsizetype>(n));
        }
    }
    return run;
}

struct NameCase {
    const char* name;
    QList<QByteArray> args;
    int status;
    // Searched for in both outputs joined, so a case does not state which of the two carries the
    // text.
    QByteArray says;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class ByteFileNameTest : public test::TempDirTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ByteFileNameTest, IsReadAndReportedEscaped) {
    makeStore();
    // Joined as bytes, because the name has no faithful form as ordinary text.
    const QByteArray file = QFile::encodeName(dir()) + '/' + kName;
    {
        // The file is made with system calls, so its name on disk does not depend on
        // pathFromBytes, which the tool's arguments go through. O_EXCL makes the open fail if the
        // name is already there.
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, kUnregistered, std::strlen(kUnregistered)),
                  static_cast<ssize_t>(std::strlen(kUnregistered)));
        ::close(fd);
    }
    const ToolRun run = runTool(GetParam().args);
    EXPECT_EQ(run.status, GetParam().status) << run.err.toStdString();
    EXPECT_TRUE((run.out + run.err).contains(GetParam().says)) << run.out.toStdString() << run.err.toStdString();
    // Check must leave the module as it was, down to its line ends.
    EXPECT_EQ(readFileBytes(pathFromBytes(file)), QByteArray(kUnregistered));
    // Qt's listing skips names that are no UTF-8; the system's does not.
    int modules = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QFile::encodeName(dir()).toStdString())) {
        // A copy written under a converted name, such as the same word in UTF-8, would also begin
        // with these three letters and raise the count to 2.
        modules += entry.path().filename().string().starts_with("caf") ? 1 : 0;
    }
    EXPECT_EQ(modules, 1) << "no file under another name";
}

// A name found by walking the folder is shown with its "./", a named one as given; in both the
// byte 0xE9 is printed as the four characters \xe9. The missing name differs from the real one in
// a single byte, 0xE8 for 0xE9, so it must give status 2 and not match the existing file. In the
// literals the dot ends the hex escape; a following letter from a to f would be read as part of
// it.
INSTANTIATE_TEST_SUITE_P(
    Commands, ByteFileNameTest,
    ::testing::Values(
        NameCase{"CheckFolder", {"check", "--project=Demo", "."}, 1, "\"./caf\\xe9.bas\":2: unregistered: err_32767"},
        NameCase{"CheckNamed", {"check", "--project=Demo", kName}, 1, "\"caf\\xe9.bas\":2: unregistered: err_32767"},
        NameCase{"CheckNamedMissing", {"check", "--project=Demo", "caf\xe8.bas"}, 2, "'caf\\xe8.bas' is not there"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* name;
    QList<QByteArray> args;
    QByteArray says;
    // False for a dry run, after which the module must be unchanged.
    bool rewritten;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.name;
}

class ByteFileNameNumberTest : public test::TempDirTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ByteFileNameNumberTest, IsRewrittenUnderItsOwnBytes) {
    makeStore();
    const QString file = pathFromBytes(QFile::encodeName(dir()) + '/' + kName);
    const QByteArray bare = "Attribute VB_Name = \"Cafe\"\r\nSub First()\r\n    Beep\r\nEnd Sub\r\n";
    test::writeFile(file, bare);

    const ToolRun run = runTool(GetParam().args);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE((run.out + run.err).contains(GetParam().says)) << run.out.toStdString() << run.err.toStdString();
    if (GetParam().rewritten) {
        EXPECT_TRUE(test::readFile(file).contains("    On Error GoTo err_32767\r\n"));
        // The row is in: the number the file now holds is registered.
        const ToolRun check = runTool({"check", "--project=Demo", kName});
        EXPECT_EQ(check.status, 0) << check.out.toStdString() << check.err.toStdString();
    } else {
        EXPECT_EQ(test::readFile(file), bare);
    }
    // Qt's listing skips names that are no UTF-8; the system's does not.
    std::vector<std::string> beside;
    // The store and any folders are skipped; what remains must be the module alone, so a temporary
    // file left by the rewrite or a second spelling of the name fails the comparison.
    for (const auto& entry : std::filesystem::directory_iterator(QFile::encodeName(dir()).toStdString())) {
        if (entry.is_regular_file() && entry.path().filename() != "Tallowin.mdb") {
            beside.push_back(entry.path().filename().string());
        }
    }
    EXPECT_EQ(beside, std::vector<std::string>{kName.toStdString()}) << "no file under another name, nothing left";
}

// The messages escape the name, while the headers of the diff carry the raw byte 0xE9.
INSTANTIATE_TEST_SUITE_P(
    Number, ByteFileNameNumberTest,
    ::testing::Values(
        NumberCase{"Named", {"number", "--project=Demo", kName}, "\"caf\\xe9.bas\":2: Sub First gets err_32767", true},
        NumberCase{
            "InFolder", {"number", "--project=Demo", "."}, "\"./caf\\xe9.bas\":2: Sub First gets err_32767", true},
        NumberCase{"DryRunDiff",
                   {"number", "--project=Demo", "--dry-run", kName},
                   "--- a/caf\xe9.bas\t\n+++ b/caf\xe9.bas\t\n",
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// Besides plain ASCII the names hold a lone 0xE9, bytes that UTF-8 does not use, a lead byte with
// nothing after it, a valid pair followed by a stray byte, an encoded surrogate, and a valid
// four-byte character that becomes two UTF-16 units in a QString.
TEST(PathBytesTest, EveryNameComesBackByteForByte) {
    for (const QByteArray& name :
         {QByteArray("plain.bas"), QByteArray("caf\xe9.bas"), QByteArray("\xff\xfe"), QByteArray("cut\xc3"),
          QByteArray("\xc3\xa9\xe9"), QByteArray("\xed\xa0\x80"), QByteArray("\xf0\x9f\x98\x80")}) {
        EXPECT_EQ(pathToBytes(pathFromBytes(name)), name) << name.toHex().toStdString();
        // Decoding replaces invalid bytes by U+FFFD, so encoding again gives the same bytes just
        // for valid UTF-8. The eight bytes of caf\xe9.bas come back as ten, since the one bad byte
        // becomes three.
        EXPECT_EQ(isUtf8Path(pathFromBytes(name)), QString::fromUtf8(name).toUtf8() == name);
    }
}

} // namespace
} // namespace tw
