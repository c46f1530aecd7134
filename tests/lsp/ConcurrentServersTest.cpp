#include "lsp/MessageFraming.h"
#include "platform/Engine.h"

#include "support/StoreOfKind.h"
#include "support/TempDirTest.h"

#include <QProcess>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace tw::lsp {
namespace {

using Json = nlohmann::json;

constexpr int kProcedures = 40;
constexpr int kRounds = 10;
constexpr int kHandlers = 2 * kRounds * kProcedures;

std::string message(const Json& m) {
    return framed(m.dump());
}

/// A whole session of one client: a module of bare procedures opened, every one numbered again
/// and again (the text is never changed, so each round numbers them all), each edit accepted. The server numbers its
/// own requests from 1, so the answers can be written before it asks.
std::string session(const QString& store, const QString& file) {
    const std::string uri = QUrl::fromLocalFile(file).toString().toStdString();
    std::string text;
    for (int i = 0; i < kProcedures; ++i) {
        text += "Sub P" + std::to_string(i) + "()\r\n    x = 1\r\nEnd Sub\r\n";
    }
    std::string in = message({{"jsonrpc", "2.0"},
                              {"id", 1},
                              {"method", "initialize"},
                              {"params",
                               {{"capabilities", Json::object()},
                                {"initializationOptions", {{"store", store.toStdString()}, {"project", "Shared"}}}}}});
    in +=
        message({{"jsonrpc", "2.0"},
                 {"method", "textDocument/didOpen"},
                 {"params", {{"textDocument", {{"uri", uri}, {"languageId", "vb"}, {"version", 1}, {"text", text}}}}}});
    for (int i = 0; i < kRounds; ++i) {
        in += message({{"jsonrpc", "2.0"},
                       {"id", 100 + i},
                       {"method", "workspace/executeCommand"},
                       {"params", {{"command", "trapwise.numberFile"}, {"arguments", {uri}}}}});
        in += message({{"jsonrpc", "2.0"}, {"id", i + 1}, {"result", {{"applied", true}}}});
    }
    in += message({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
    in += message({{"jsonrpc", "2.0"}, {"method", "exit"}});
    return in;
}

class ConcurrentServersTest : public test::TempDirTest, public ::testing::WithParamInterface<test::StoreKind> {};

// Two editors numbering one project at once through two servers: every number goes out once.
TEST_P(ConcurrentServersTest, EveryNumberOnce) {
    const test::StoreOfKind store(GetParam(), dir());
    std::unique_ptr<QProcess> servers[2];
    for (int s = 0; s < 2; ++s) {
        servers[s] = std::make_unique<QProcess>();
        servers[s]->setProgram(QStringLiteral(TRAPWISE_LSP_EXE));
        servers[s]->setWorkingDirectory(dir());
        servers[s]->start();
        ASSERT_TRUE(servers[s]->waitForStarted(10000));
    }
    for (int s = 0; s < 2; ++s) {
        // The store as a user names it: a folder, or a server.
        const std::string in =
            session(store.onServer() ? store.address() : dir(), path(QStringLiteral("M%1.bas").arg(s)));
        servers[s]->write(in.data(), static_cast<qint64>(in.size()));
        servers[s]->closeWriteChannel();
    }
    int applied = 0;
    for (auto& server : servers) {
        ASSERT_TRUE(server->waitForFinished(60000));
        EXPECT_EQ(server->exitCode(), 0) << server->readAllStandardError().toStdString();
        FrameReader reader(1 << 26);
        const QByteArray out = server->readAllStandardOutput();
        reader.feed(std::string_view(out.constData(), static_cast<std::size_t>(out.size())));
        while (const std::optional<Frame> frame = reader.next()) {
            const Json m = Json::parse(frame->text);
            if (m.contains("result") && m["result"].is_object() && m["result"].value("applied", false)) {
                ++applied;
            }
        }
    }
    EXPECT_EQ(applied, 2 * kRounds);

    engine::Database db = engine::Database::open(store.address());
    engine::Cursor rows = db.openCursor(engine::Query::readOnly(
        QStringLiteral("SELECT [CustErrNum] FROM [Custom Error Numbers] WHERE [Project] = ?1"), {Variant("Shared")}));
    std::multiset<std::int64_t> numbers;
    while (rows.next()) {
        numbers.insert(rows.integer(0));
    }
    ASSERT_EQ(numbers.size(), std::size_t(kHandlers));
    EXPECT_EQ(std::set<std::int64_t>(numbers.begin(), numbers.end()).size(), numbers.size());
    EXPECT_EQ(*numbers.begin(), 32767 - kHandlers + 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentServersTest, test::kBothStores, test::storeKindName);

} // namespace
} // namespace tw::lsp
