/*
 * Sends broken, oversized and out-of-order input to the language server executable and checks its
 * answers and its exit code. Each case is one complete input stream built from the small helpers,
 * written in one go before the input is closed. The output is cut into frames, and each response
 * is reduced to its id and either "ok" or its error code. Most cases finish with a shutdown
 * request under id 99, whose answer shows that the server was still reading after the bad part.
 */
#include "lsp/MessageFraming.h"

#include "support/TempDirTest.h"

#include <QProcess>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw::lsp {
namespace {

using Json = nlohmann::json;

// For well-formed JSON only: dump() throws on invalid UTF-8, so the malformed cases hand their raw
// text to framed() themselves.
std::string message(const Json& m) {
    return framed(m.dump());
}

// The id can be set so that the answer to a second initialize is told apart from the first.
std::string initialize(int id = 1) {
    return message(
        {{"jsonrpc", "2.0"}, {"id", id}, {"method", "initialize"}, {"params", {{"capabilities", Json::object()}}}});
}

std::string call(int id, const std::string& method, const Json& params = Json::object()) {
    return message({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
}

// Without an id the message is a notification, which gets no response and so adds no entry to the
// expected answers.
std::string notify(const std::string& method, const Json& params = Json::object()) {
    return message({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

// Has to be defined above kHostileCases, as the table copies it while it is being initialised and
// objects in one source file are initialised in order.
const std::string kShutdownExit = call(99, "shutdown") + notify("exit");

struct HostileCase {
    const char* name;
    std::string input;
    /// Each response as "ID:ok" or "ID:CODE", in order; notifications are left out.
    std::vector<std::string> answers;
    // The exit code: 0 when shutdown came before exit, 1 when the server ended without it.
    int status;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

Json hover(const std::string& uri) {
    return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 0}}}};
}

// An answer has the id "null" where the request's own id could not be used. ContentLengthTooShort
// drops the 22 bytes of the real header; ten bytes are then read as a broken body, and the rest
// runs into the next header, giving two errors. ContentLengthTooLong claims 3000 bytes, below the
// limit of 4096, so shutdown and exit are swallowed as body and the input ends first. DeeplyNested
// is 200,000 bytes long, so it is past the size limit as well.
const HostileCase kHostileCases[] = {
    {"ShutdownThenExitEndsWithZero", initialize() + kShutdownExit, {"1:ok", "99:ok"}, 0},
    {"ExitAloneEndsWithOne", initialize() + notify("exit"), {"1:ok"}, 1},
    {"EndOfInputWithoutExitEndsWithOne", initialize(), {"1:ok"}, 1},
    {"MalformedJson",
     initialize() + framed("{\"jsonrpc\": \"2.0\", \"id\": 2, ") + kShutdownExit,
     {"1:ok", "null:-32700", "99:ok"},
     0},
    {"InvalidUtf8",
     initialize() + framed("{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"x\xC3\x28\"}") + kShutdownExit,
     {"1:ok", "null:-32700", "99:ok"},
     0},
    {"DeeplyNested",
     initialize() + framed(std::string(100000, '[') + std::string(100000, ']')) + kShutdownExit,
     {"1:ok", "null:-32600", "99:ok"},
     0},
    {"NotJsonRpc",
     initialize() + framed("[1, 2]") + framed("{\"id\": 3, \"method\": \"shutdown\"}") + kShutdownExit,
     {"1:ok", "null:-32600", "null:-32600", "99:ok"},
     0},
    {"ContentLengthTooShort",
     initialize() + "Content-Length: 10\r\n\r\n" + call(2, "shutdown").substr(22) + kShutdownExit,
     {"1:ok", "null:-32700", "null:-32700", "99:ok"},
     0},
    {"ContentLengthTooLong", initialize() + "Content-Length: 3000\r\n\r\n{}" + kShutdownExit, {"1:ok"}, 1},
    {"ContentLengthMissing",
     initialize() + "Content-Type: x\r\n\r\n" + kShutdownExit,
     {"1:ok", "null:-32700", "99:ok"},
     0},
    {"BeyondTheSizeLimit",
     initialize() + call(2, "workspace/symbol", {{"query", std::string(5000, 'x')}}) +
         call(3, "workspace/symbol", {{"query", "x"}}) + kShutdownExit,
     {"1:ok", "null:-32600", "3:ok", "99:ok"},
     0},
    {"UnknownMethod", initialize() + call(2, "trapwise/nothing") + kShutdownExit, {"1:ok", "2:-32601", "99:ok"}, 0},
    {"UnknownNotificationIsDropped", initialize() + notify("trapwise/nothing") + kShutdownExit, {"1:ok", "99:ok"}, 0},
    {"RequestBeforeInitialize",
     call(1, "textDocument/hover", hover("file:///tmp/a.bas")) + initialize(2) + kShutdownExit,
     {"1:-32002", "2:ok", "99:ok"},
     0},
    {"InitializeTwice", initialize() + initialize(2) + kShutdownExit, {"1:ok", "2:-32600", "99:ok"}, 0},
    {"RequestAfterShutdown",
     initialize() + call(2, "shutdown") + call(3, "workspace/symbol", {{"query", "x"}}) + notify("exit"),
     {"1:ok", "2:ok", "3:-32600"},
     0},
    {"DocumentThatIsNotAFile",
     initialize() +
         notify("textDocument/didOpen",
                {{"textDocument",
                  {{"uri", "untitled:Untitled-1"}, {"languageId", "vb"}, {"version", 1}, {"text", "x"}}}}) +
         call(2, "textDocument/hover", hover("untitled:Untitled-1")) +
         call(3, "textDocument/hover", hover("https://example.org/a.bas")) + kShutdownExit,
     {"1:ok", "2:-32602", "3:-32602", "99:ok"},
     0},
    {"ParametersOfTheWrongShape",
     initialize() + call(2, "textDocument/hover", {{"textDocument", 7}}) +
         call(3, "textDocument/codeAction", {{"textDocument", {{"uri", "file:///tmp/a.bas"}}}, {"range", "x"}}) +
         call(4, "workspace/executeCommand", {{"command", "trapwise.insertHandler"}, {"arguments", {1, 2}}}) +
         kShutdownExit,
     {"1:ok", "2:-32602", "3:-32602", "4:-32602", "99:ok"},
     0},
    {"ResponseToNothingIsDropped",
     initialize() + message({{"jsonrpc", "2.0"}, {"id", 5}, {"result", nullptr}}) + kShutdownExit,
     {"1:ok", "99:ok"},
     0},
};

class HostileInputTest : public test::TempDirTest, public ::testing::WithParamInterface<HostileCase> {};

// Whatever comes in, the server answers where the protocol has an answer, goes on reading, and
// ends with the status the exchange calls for.
TEST_P(HostileInputTest, AnswersAndGoesOn) {
    QProcess server;
    server.setProgram(QStringLiteral(TRAPWISE_LSP_EXE));
    // A small limit lets a query of 5000 characters count as too large, while the ordinary
    // requests fit easily.
    server.setArguments({QStringLiteral("--max-message-size"), QStringLiteral("4096")});
    server.setWorkingDirectory(dir());
    server.start();
    ASSERT_TRUE(server.waitForStarted(10000));
    const std::string& input = GetParam().input;
    server.write(input.data(), static_cast<qint64>(input.size()));
    // Some cases send no exit, and for them the end of the input is what makes the server stop.
    server.closeWriteChannel();
    ASSERT_TRUE(server.waitForFinished(30000)) << "the server did not end";
    // Checked apart from the exit code, which means something only if the process did not crash.
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit) << server.readAllStandardError().toStdString();

    // This limit of 16 MiB is for the server's output and has nothing to do with the 4096 bytes it
    // accepts as input.
    FrameReader reader(1 << 24);
    const QByteArray out = server.readAllStandardOutput();
    reader.feed(std::string_view(out.constData(), static_cast<std::size_t>(out.size())));
    std::vector<std::string> answers;
    while (const std::optional<Frame> frame = reader.next()) {
        ASSERT_EQ(frame->kind, Frame::Kind::Body);
        const Json m = Json::parse(frame->text);
        // Anything with a method was started by the server, so it is not an answer to the input.
        if (m.contains("method")) {
            continue;
        }
        // dump() writes a number as 2 and a missing id as null, which gives entries such as
        // "2:-32601" and "null:-32700".
        answers.push_back(m["id"].dump() + ":" + (m.contains("error") ? m["error"]["code"].dump() : "ok"));
    }
    // Leftover bytes would mean that the server ended in the middle of a message.
    EXPECT_FALSE(reader.holdsPartial());
    EXPECT_EQ(answers, GetParam().answers) << server.readAllStandardError().toStdString();
    EXPECT_EQ(server.exitCode(), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileInputTest, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::lsp
