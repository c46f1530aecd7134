/*
 * Runs the language server executable as a process of its own against a shared store and checks
 * that the error numbers it hands out stay unique. Each test writes a client's whole conversation
 * to the server's input, closes that input, and cuts the output back into messages once the
 * process has ended. The rows are then read straight from the store, beside what the servers
 * answered. Numbers run downwards from 32767, so a number taken later is a lower one. Both tests
 * run for a file store and for a database server.
 */
#include "core/Numbering.h"
#include "core/ProjectWrite.h"
#include "lsp/MessageFraming.h"
#include "platform/Engine.h"
#include "platform/pg/PgConnection.h"

#include "support/StoreOfKind.h"
#include "support/TempDirTest.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace tw::lsp {
namespace {

using Json = nlohmann::json;

constexpr int kProcedures = 40;
constexpr int kRounds = 10;
// Two servers, ten rounds, forty procedures: 2 * 10 * 40 = 800 numbers, which must fit below
// 32767.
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
    // Each procedure has no handler of its own, so one round asks for forty numbers per file.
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
    // Round 0 is request 100 and its edit is answered under id 1; round 9 is request 109, answered
    // under id 10. Reusing ids 1 and 2 of initialize and shutdown does no harm, because each side
    // numbers its own requests and a response has no method. One more request from the server
    // would put the later answers out of step.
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
        // The channel closes once the buffered session has been written, so the server sees the
        // end of its input after the exit notification.
        servers[s]->closeWriteChannel();
    }
    int applied = 0;
    for (auto& server : servers) {
        ASSERT_TRUE(server->waitForFinished(60000));
        EXPECT_EQ(server->exitCode(), 0) << server->readAllStandardError().toStdString();
        // 1 << 26 is 64 MiB, far above the edit for forty short procedures, so the reader's limit
        // plays no part here.
        FrameReader reader(1 << 26);
        const QByteArray out = server->readAllStandardOutput();
        reader.feed(std::string_view(out.constData(), static_cast<std::size_t>(out.size())));
        while (const std::optional<Frame> frame = reader.next()) {
            const Json m = Json::parse(frame->text);
            // value() throws on anything but an object, hence the check before it, for instance
            // for a null result. The initialize result has no "applied" and falls to the default.
            if (m.contains("result") && m["result"].is_object() && m["result"].value("applied", false)) {
                ++applied;
            }
        }
    }
    // One accepted edit per command, not per procedure: 2 * 10 = 20.
    EXPECT_EQ(applied, 2 * kRounds);

    engine::Database db = engine::Database::open(store.address());
    engine::Cursor rows = db.openCursor(engine::Query::readOnly(
        QStringLiteral("SELECT [CustErrNum] FROM [Custom Error Numbers] WHERE [Project] = ?1"), {Variant("Shared")}));
    // A multiset keeps duplicates, so a number given out twice shows up below as a smaller set.
    std::multiset<std::int64_t> numbers;
    while (rows.next()) {
        numbers.insert(rows.integer(0));
    }
    // Fatal on a mismatch, as begin() is dereferenced below and must not be reached with no rows.
    ASSERT_EQ(numbers.size(), std::size_t(kHandlers));
    EXPECT_EQ(std::set<std::int64_t>(numbers.begin(), numbers.end()).size(), numbers.size());
    // 32767 - 800 + 1 = 31968. With 800 different numbers and none above 32767, this lowest value
    // leaves no room for a gap.
    EXPECT_EQ(*numbers.begin(), 32767 - kHandlers + 1);
}

/// The messages a server wrote.
std::vector<Json> messagesOf(QProcess& server) {
    std::vector<Json> messages;
    FrameReader reader(1 << 26);
    const QByteArray out = server.readAllStandardOutput();
    reader.feed(std::string_view(out.constData(), static_cast<std::size_t>(out.size())));
    while (const std::optional<Frame> frame = reader.next()) {
        messages.push_back(Json::parse(frame->text));
    }
    return messages;
}

/// Whether the process's main thread sleeps in the kernel's timed sleep: the store file's busy
/// wait, as nothing else in the server sleeps.
bool sleepsInBusyWait(qint64 pid) {
    // The kernel names here the function a process is sleeping in. If the file cannot be opened,
    // as when the process is gone, the answer is false and the caller goes on polling.
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    return wchan.open(QIODevice::ReadOnly) && wchan.readAll().contains("nanosleep");
}

// A write of the project held open by another program (its next number taken, its row added, not
// yet committed): the server waits for it, then takes the number after it.
TEST_P(ConcurrentServersTest, WaitsForAWriteHeldOpenAndTakesTheNextNumber) {
    const test::StoreOfKind store(GetParam(), dir());
    engine::Database holder = engine::Database::open(store.address());
    std::optional<ProjectWrite> held;
    // An optional lets the test end the write at a chosen moment, before the same connection reads
    // the rows back.
    held.emplace(holder, Variant(QStringLiteral("Shared")));
    // With nothing numbered yet this is 32767, which leaves 32766 for the server.
    const std::int64_t first = held->nextFreeNumber().value();
    held->add(numberedRecord(QStringLiteral("Shared"), QStringLiteral("Held"), first), first);

    QProcess server;
    server.setProgram(QStringLiteral(TRAPWISE_LSP_EXE));
    server.setWorkingDirectory(dir());
    server.start();
    ASSERT_TRUE(server.waitForStarted(10000));
    const std::string uri = QUrl::fromLocalFile(path(QStringLiteral("M.bas"))).toString().toStdString();
    std::string in =
        message({{"jsonrpc", "2.0"},
                 {"id", 1},
                 {"method", "initialize"},
                 {"params",
                  {{"capabilities", Json::object()},
                   {"initializationOptions",
                    {{"store", (store.onServer() ? store.address() : dir()).toStdString()}, {"project", "Shared"}}}}}});
    in += message(
        {{"jsonrpc", "2.0"},
         {"method", "textDocument/didOpen"},
         {"params",
          {{"textDocument",
            {{"uri", uri}, {"languageId", "vb"}, {"version", 1}, {"text", "Sub P()\r\n    x = 1\r\nEnd Sub\r\n"}}}}}});
    in += message({{"jsonrpc", "2.0"},
                   {"id", 100},
                   {"method", "workspace/executeCommand"},
                   {"params", {{"command", "trapwise.numberFile"}, {"arguments", {uri}}}}});
    in += message({{"jsonrpc", "2.0"}, {"id", 1}, {"result", {{"applied", true}}}});
    in += message({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
    in += message({{"jsonrpc", "2.0"}, {"method", "exit"}});
    server.write(in.data(), static_cast<qint64>(in.size()));
    server.closeWriteChannel();

    // Until the server is seen waiting: for the project's lock on a server, for the file's write
    // lock on a file.
    std::optional<engine::pg::PgConnection> watcher;
    if (store.onServer()) {
        // A connection of its own, since the holder's is in the middle of a write. For a file
        // store it stays empty, and that is how waiting() picks its check.
        watcher.emplace(engine::pg::PgConnection::open(store.address()));
    }
    // On a database server exactly one session should be waiting for a lock: the holder already
    // has it, and the watcher is merely running this query.
    const auto waiting = [&] {
        if (watcher) {
            return watcher
                       ->exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                             "AND wait_event_type = 'Lock'"))
                       .value(0, 0)
                       .toInteger() == 1;
        }
        return sleepsInBusyWait(server.processId());
    };
    // Stopping on an ended process too makes a server that never waits fail at once instead of
    // after 30 seconds. The assertion after it tells the two outcomes apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting() || server.state() == QProcess::NotRunning; }, 30000));
    ASSERT_NE(server.state(), QProcess::NotRunning) << "the server did not wait for the write held open";
    // Committing any earlier could let the server find the write already finished, and the test
    // would then show nothing about waiting.
    held->commit();
    held.reset();

    ASSERT_TRUE(server.waitForFinished(60000));
    EXPECT_EQ(server.exitCode(), 0) << server.readAllStandardError().toStdString();
    // Stays null if no answer to request 100 came, and the comparison below then fails.
    Json answer;
    for (const Json& m : messagesOf(server)) {
        if (m.value("id", Json()) == 100) {
            answer = m;
        }
    }
    EXPECT_EQ(answer["result"]["numbers"], Json::array({first - 1})) << answer.dump();

    engine::Cursor rows = holder.openCursor(engine::Query::readOnly(
        QStringLiteral("SELECT [CustErrNum], [CustFunctionName] FROM [Custom Error Numbers] WHERE [Project] = ?1"),
        {Variant("Shared")}));
    std::multimap<std::int64_t, std::string> numbers;
    while (rows.next()) {
        numbers.emplace(rows.integer(0), std::string(rows.text(1)));
    }
    // Ordered by number, so the server's row comes first although it was added last.
    const std::multimap<std::int64_t, std::string> expected{{first - 1, "P"}, {first, "Held"}};
    EXPECT_EQ(numbers, expected);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentServersTest, test::kBothStores, test::storeKindName);

} // namespace
} // namespace tw::lsp
