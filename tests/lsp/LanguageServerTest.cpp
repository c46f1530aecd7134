#include "lsp/LanguageServer.h"

#include "support/StoreRows.h"
#include "support/TempDirTest.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw::lsp {
namespace {

/// The server in this process, with what it sent kept in order.
class Client {
public:
    Client() : m_server([this](const Json& m) { sent.push_back(m); }, [](const std::string&) {}) {}

    void initialize(const Json& capabilities, const Json& options) {
        m_server.handle({{"jsonrpc", "2.0"},
                         {"id", 1},
                         {"method", "initialize"},
                         {"params", {{"capabilities", capabilities}, {"initializationOptions", options}}}});
        initializeResult = sent.back()["result"];
        sent.clear();
    }
    void notify(const std::string& method, const Json& params) {
        m_server.handle({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }
    void request(int id, const std::string& method, const Json& params) {
        m_server.handle({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    }
    void respond(const Json& id, const Json& result) {
        m_server.handle({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
    }
    /// The last message sent with that method, or null.
    Json last(const std::string& method) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (it->value("method", std::string()) == method) {
                return *it;
            }
        }
        return nullptr;
    }
    Json answerTo(int id) const {
        for (const Json& m : sent) {
            if (!m.contains("method") && m.value("id", Json()) == id) {
                return m;
            }
        }
        return nullptr;
    }

    std::vector<Json> sent;
    Json initializeResult;

private:
    LanguageServer m_server;
};

struct EncodingCase {
    const char* name;
    Json offered;
    std::string chosen;
    /// The end of the header line "Sub Grüße😀()" in the chosen units.
    int headerEnd;
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.name;
}

class PositionEncodingTest : public test::TempDirTest, public ::testing::WithParamInterface<EncodingCase> {};

// The header's length counts its letters in the units the server settled on with the client.
TEST_P(PositionEncodingTest, CountsInTheChosenUnits) {
    makeStore();
    Client client;
    Json capabilities = Json::object();
    if (!GetParam().offered.is_null()) {
        capabilities["general"] = {{"positionEncodings", GetParam().offered}};
    }
    client.initialize(capabilities, {{"store", dir().toStdString()}, {"project", "P"}});
    EXPECT_EQ(client.initializeResult["capabilities"]["positionEncoding"], GetParam().chosen);
    const std::string uri = QUrl::fromLocalFile(path(QStringLiteral("m.bas"))).toString().toStdString();
    client.notify("textDocument/didOpen",
                  {{"textDocument",
                    {{"uri", uri},
                     {"languageId", "vb"},
                     {"version", 1},
                     {"text", "Sub Gr\u00fc\u00dfe\U0001F600()\r\n    x = 1\r\nEnd Sub\r\n"}}}});
    const Json diagnostics = client.last("textDocument/publishDiagnostics")["params"]["diagnostics"];
    ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
    EXPECT_EQ(diagnostics[0]["code"], "uncovered");
    EXPECT_EQ(diagnostics[0]["range"]["end"]["character"], GetParam().headerEnd);

    // An edit at the end of the header, counted in the same units, lands right after its ")".
    client.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                             {"contentChanges",
                                              {{{"range",
                                                 {{"start", {{"line", 0}, {"character", GetParam().headerEnd}}},
                                                  {"end", {{"line", 0}, {"character", GetParam().headerEnd}}}}},
                                                {"text", " ' done"}}}}});
    client.request(2, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
    const Json symbols = client.answerTo(2)["result"];
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0]["name"], "Gr\u00fc\u00dfe\U0001F600");
    EXPECT_EQ(symbols[0]["selectionRange"]["end"]["character"], GetParam().headerEnd + 7);
}

const EncodingCase kEncodingCases[] = {
    {"NoneOfferedIsUtf16", nullptr, "utf-16", 13},
    {"Utf8First", Json::array({"utf-8", "utf-16"}), "utf-8", 17},
    {"Utf32", Json::array({"utf-32"}), "utf-32", 12},
    {"UnknownOnesAreSkipped", Json::array({"utf-7", "utf-16"}), "utf-16", 13},
};

INSTANTIATE_TEST_SUITE_P(Encodings, PositionEncodingTest, ::testing::ValuesIn(kEncodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

class HandlerActionTest : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        m_store = makeStore();
        client.initialize({{"workspace", {{"workspaceEdit", {{"documentChanges", true}}}}}},
                          {{"store", dir().toStdString()}, {"project", "Payroll"}});
        client.notify(
            "textDocument/didOpen",
            {{"textDocument",
              {{"uri", uri}, {"languageId", "vb"}, {"version", 3}, {"text", "Sub Pay()\n    x = 1\nEnd Sub\n"}}}});
    }
    /// Runs the action and answers the edit it asks for; gives the answer to the command.
    Json insertHandler(int id, bool apply) {
        client.request(id, "workspace/executeCommand",
                       {{"command", "trapwise.insertHandler"}, {"arguments", {uri, 0}}});
        const Json edit = client.last("workspace/applyEdit");
        EXPECT_FALSE(edit.is_null());
        lastEdit = edit;
        client.sent.clear();
        client.respond(edit["id"], {{"applied", apply}});
        return client.answerTo(id);
    }

    const std::string uri = QUrl::fromLocalFile(path(QStringLiteral("Pay.bas"))).toString().toStdString();
    Client client;
    Json lastEdit;
    QString m_store;
};

// A refused edit takes its row back out, so the number is handed out again.
TEST_F(HandlerActionTest, ARefusedEditTakesTheRowBack) {
    const Json refused = insertHandler(2, false);
    EXPECT_EQ(refused["result"]["applied"], false);
    EXPECT_EQ(test::countAllRows(m_store), 0);
    EXPECT_FALSE(client.last("window/showMessage").is_null());

    const Json applied = insertHandler(3, true);
    EXPECT_EQ(applied["result"]["applied"], true);
    EXPECT_EQ(applied["result"]["numbers"], Json::array({32767}));
    EXPECT_EQ(test::countRows(m_store, QStringLiteral("Payroll"), 32767), 1);
}

// The edit is tied to the version of the text it was planned on, and puts the pieces after the
// header and before End, in the document's own line ends.
TEST_F(HandlerActionTest, TheEditNamesTheVersionAndItsPlaces) {
    insertHandler(2, true);
    const Json change = lastEdit["params"]["edit"]["documentChanges"][0];
    EXPECT_EQ(change["textDocument"]["version"], 3);
    const Json edits = change["edits"];
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0]["range"]["start"]["line"], 1);
    EXPECT_EQ(edits[0]["newText"], "    On Error GoTo err_32767\n");
    EXPECT_EQ(edits[1]["range"]["start"]["line"], 2);
    EXPECT_EQ(edits[1]["newText"], "    Exit Sub\n\nerr_32767:\n    MsgBox \"Refer to Error number 32767 \" & Error$ , "
                                   "0,\"Payroll\"\n    Exit Sub\n");
}

} // namespace
} // namespace tw::lsp
