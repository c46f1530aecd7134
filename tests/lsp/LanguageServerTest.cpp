/*
 * Drives the language server inside the test process, handing it messages and keeping what it
 * sends back. The tests cover the units in which positions are counted, the command that inserts
 * an error handler, and names that must be refused. Inserting takes two steps: the server first
 * asks the client to apply an edit, and answers the command only after the client has replied. The
 * fixture plays that exchange through, then the tests look at the edit, the answer and the rows in
 * the store.
 */
#include "lsp/LanguageServer.h"

#include "platform/Engine.h"
#include "store/HandlerTemplates.h"
#include "support/ProgramRun.h"
#include "support/RawSqlite.h"
#include "support/StoreRows.h"
#include "support/TempDirTest.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tw::lsp {
namespace {

/// The server in this process, with what it sent kept in order.
class Client {
public:
    // The callback keeps a pointer to this object, so a Client must stay where it was constructed.
    // "sent" is declared before the server and therefore exists for as long as the server does.
    Client() : m_server([this](const Json& m) { sent.push_back(m); }, [](const std::string&) {}) {}

    void initialize(const Json& capabilities, const Json& options) {
        m_server.handle({{"jsonrpc", "2.0"},
                         {"id", 1},
                         {"method", "initialize"},
                         {"params", {{"capabilities", capabilities}, {"initializationOptions", options}}}});
        // Takes the newest message as the answer, so initialize must send its result last.
        // Clearing the list afterwards keeps start-up messages out of later searches.
        initializeResult = sent.back()["result"];
        sent.clear();
    }
    void notify(const std::string& method, const Json& params) {
        m_server.handle({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }
    void request(int id, const std::string& method, const Json& params) {
        m_server.handle({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    }
    // Answers a request the server made, under the id the server chose, which lets the command
    // waiting for it go on.
    void respond(const Json& id, const Json& result) {
        m_server.handle({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
    }
    /// The last message sent with that method, or null.
    Json last(const std::string& method) const {
        // Searches from the newest message back, as the same method may have been sent several
        // times. Responses have no method and compare as an empty string.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (it->value("method", std::string()) == method) {
                return *it;
            }
        }
        return nullptr;
    }
    Json answerTo(int id) const {
        for (const Json& m : sent) {
            // The server's own requests also carry ids, which may equal one of the client's, so
            // messages with a method are passed over.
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
    // The encodings the client lists, in its order of preference; null leaves the capability out
    // altogether.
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
    // Left out rather than sent as null, so that the first case looks like a client that knows
    // nothing of encodings.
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
    // The one procedure has no handler, so exactly one diagnostic is due, and its range ends where
    // the header does.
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
    // Asking for the symbols makes the effect of the edit visible: the name must be unchanged and
    // the header longer.
    client.request(2, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
    const Json symbols = client.answerTo(2)["result"];
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0]["name"], "Gr\u00fc\u00dfe\U0001F600");
    // " ' done" is seven ASCII characters, so it adds 7 in every encoding.
    EXPECT_EQ(symbols[0]["selectionRange"]["end"]["character"], GetParam().headerEnd + 7);
}

// "Sub Gr", "e" and "()" are 9 units in each encoding. The two umlaut letters and the emoji add 2
// + 2 in UTF-16 (13), 4 + 4 in UTF-8 (17) and 2 + 1 in UTF-32 (12).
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
        // With documentChanges offered, the edit comes as a list of documents with their versions,
        // the form the tests below read.
        client.initialize({{"workspace", {{"workspaceEdit", {{"documentChanges", true}}}}}},
                          {{"store", dir().toStdString()}, {"project", "Payroll"}});
        client.notify(
            "textDocument/didOpen",
            {{"textDocument",
              {{"uri", uri}, {"languageId", "vb"}, {"version", 3}, {"text", "Sub Pay()\n    x = 1\nEnd Sub\n"}}}});
    }
    /// Opens a document of its own beside Pay.bas; gives its URI.
    std::string open(const QString& name, const std::string& text) {
        const std::string other = QUrl::fromLocalFile(path(name)).toString().toStdString();
        client.notify("textDocument/didOpen",
                      {{"textDocument", {{"uri", other}, {"languageId", "vb"}, {"version", 1}, {"text", text}}}});
        return other;
    }
    /// Runs the action and answers the edit it asks for; gives the answer to the command.
    Json insertHandler(int id, bool apply) { return insertHandlerInto(id, uri, 0, apply); }
    // "header" is the zero-based line of the procedure's header. The edit is saved before the list
    // is cleared, and the reply goes out after that, so what a test then finds in the list was
    // sent in response to the reply. With "apply" false the client refuses the edit.
    Json insertHandlerInto(int id, const std::string& into, int header, bool apply) {
        client.request(id, "workspace/executeCommand",
                       {{"command", "trapwise.insertHandler"}, {"arguments", {into, header}}});
        const Json edit = client.last("workspace/applyEdit");
        EXPECT_FALSE(edit.is_null());
        lastEdit = edit;
        client.sent.clear();
        client.respond(edit["id"], {{"applied", apply}});
        return client.answerTo(id);
    }

    // Set while the fixture is constructed, before SetUp runs, so path() has to work that early.
    const std::string uri = QUrl::fromLocalFile(path(QStringLiteral("Pay.bas"))).toString().toStdString();
    Client client;
    Json lastEdit;
    QString m_store;
};

// A refused edit takes its row back out, so the number is handed out again.
TEST_F(HandlerActionTest, ARefusedEditTakesTheRowBack) {
    // The number taken for this attempt is 32767. If its row stayed behind, the second attempt
    // below would get 32766.
    const Json refused = insertHandler(2, false);
    EXPECT_EQ(refused["result"]["applied"], false);
    EXPECT_EQ(test::countAllRows(m_store), 0);
    // The refusal is also shown to the user, beside the answer to the command.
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
    // The version SetUp opened the document with. An editor can use it to turn down an edit
    // planned on older text.
    EXPECT_EQ(change["textDocument"]["version"], 3);
    const Json edits = change["edits"];
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0]["range"]["start"]["line"], 1);
    EXPECT_EQ(edits[0]["newText"], "    On Error GoTo err_32767\n");
    EXPECT_EQ(edits[1]["range"]["start"]["line"], 2);
    EXPECT_EQ(edits[1]["newText"], "    Exit Sub\n\nerr_32767:\n    MsgBox \"Refer to Error number 32767 \" & Error$ , "
                                   "0,\"Payroll\"\n    Exit Sub\n");
}

/// The text with the protocol's edits of one document applied; positions count UTF-16 units.
std::string applied(const std::string& text, const Json& edits) {
    const QString before = QString::fromStdString(text);
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before.at(i) == QLatin1Char('\n')) {
            starts.push_back(i + 1);
        }
    }
    const auto offset = [&](const Json& at) {
        return starts.at(at["line"].get<std::size_t>()) + at["character"].get<qsizetype>();
    };
    std::vector<Json> ordered(edits.begin(), edits.end());
    // Edits are applied from the end of the text backwards, because their offsets were measured on
    // the unchanged text and a replacement moves everything after it. They need different starts,
    // as std::sort promises no order among equal ones.
    std::sort(ordered.begin(), ordered.end(),
              [&](const Json& a, const Json& b) { return offset(a["range"]["start"]) > offset(b["range"]["start"]); });
    QString after = before;
    for (const Json& e : ordered) {
        const qsizetype from = offset(e["range"]["start"]);
        after.replace(from, offset(e["range"]["end"]) - from, QString::fromStdString(e["newText"].get<std::string>()));
    }
    return after.toStdString();
}

// Property procedures leave by Exit Property, both before the label and at the handler's end, and
// their row keeps that exit.
TEST_F(HandlerActionTest, APropertyLeavesByExitPropertyAtBothPlaces) {
    const std::string rate =
        open(QStringLiteral("Rate.cls"), "Property Get Rate() As Long\n    Rate = 1\nEnd Property\n");
    const Json answer = insertHandlerInto(2, rate, 0, true);
    EXPECT_EQ(answer["result"]["numbers"], Json::array({32767}));
    const Json edits = lastEdit["params"]["edit"]["documentChanges"][0]["edits"];
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0]["newText"], "    On Error GoTo err_32767\n");
    EXPECT_EQ(edits[1]["newText"], "    Exit Property\n\nerr_32767:\n    MsgBox \"Refer to Error number 32767 \" & "
                                   "Error$ , 0,\"Payroll\"\n    Exit Property\n");
    const test::RawDb db = test::openRaw(m_store);
    EXPECT_EQ(test::columnRaw(db.get(), QStringLiteral("SELECT CustErrEF FROM [Custom Error Numbers]")),
              std::vector<std::optional<QString>>{QStringLiteral("4")});
}

// The project's stored template shapes the handler exactly as number writes it into the same text.
TEST_F(HandlerActionTest, TheProjectsTemplateGivesWhatNumberWrites) {
    {
        // The inner block closes this connection before the store file is copied below.
        engine::Database db = engine::Database::open(m_store);
        templates::set(db, QStringLiteral("Payroll"),
                       QStringLiteral("' {Module}.{Procedure}\nOn Error GoTo {Label}\n{Body}\n{Label}:\n  LogError "
                                      "Err.Number, \"{Module}.{Procedure}\", Erl\n  Resume Next\n"));
    }
    const std::string text =
        "Attribute VB_Name = \"modPay\"\r\nFunction Net() As Long\r\n\tNet = 2\r\nEnd Function\r\n";
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("numbered"))));
    // The copy has to be made before the server takes a number. Both runs then start from the same
    // rows and the same template and arrive at the same number, without which the texts could not
    // match.
    ASSERT_TRUE(QFile::copy(m_store, path(QStringLiteral("numbered/Tallowin.mdb"))));
    test::writeFile(path(QStringLiteral("numbered/modPay.bas")), QByteArray::fromStdString(text));
    const std::string pay = open(QStringLiteral("modPay.bas"), text);

    insertHandlerInto(2, pay, 1, true);

    const test::ProgramRun number =
        test::runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(),
                         {QStringLiteral("number"), QStringLiteral("--store=numbered"),
                          QStringLiteral("--project=Payroll"), QStringLiteral("numbered/modPay.bas")},
                         60000);
    ASSERT_EQ(number.exitCode, 0) << number.err.toStdString();
    const QByteArray numbered = test::readFile(path(QStringLiteral("numbered/modPay.bas")));
    // Shows that the stored template was really used, with the procedure's tab and line ends.
    // Otherwise two equal default handlers would pass the comparison below.
    ASSERT_TRUE(numbered.contains("\t' modPay.Net\r\n")) << numbered.toStdString();
    EXPECT_EQ(applied(text, lastEdit["params"]["edit"]["documentChanges"][0]["edits"]), numbered.toStdString());
}

struct RefusedNameCase {
    const char* name;
    std::string project;
    std::string text;
    // What both the answer and the message must contain: the name with its control character
    // written as an escape.
    std::string shown;
};

void PrintTo(const RefusedNameCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedNameTest : public test::TempDirTest, public ::testing::WithParamInterface<RefusedNameCase> {};

// A name that would carry a control character into the row or the code gets an error answer and a
// message, and neither an edit nor a row.
TEST_P(RefusedNameTest, IsAnsweredWithAnErrorAndAMessageAndChangesNothing) {
    const RefusedNameCase& c = GetParam();
    const QString store = makeStore();
    Client client;
    client.initialize(Json::object(), {{"store", dir().toStdString()}, {"project", c.project}});
    const std::string uri = QUrl::fromLocalFile(path(QStringLiteral("Pay.bas"))).toString().toStdString();
    client.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "vb"}, {"version", 1}, {"text", c.text}}}});

    client.request(2, "workspace/executeCommand", {{"command", "trapwise.insertHandler"}, {"arguments", {uri, 0}}});

    // Indexing a missing answer gives null here, so the assertion after it fails with a readable
    // message.
    const Json error = client.answerTo(2)["error"];
    ASSERT_TRUE(error.is_object()) << client.answerTo(2).dump();
    EXPECT_EQ(error["code"], -32803);
    EXPECT_NE(error["message"].get<std::string>().find(c.shown), std::string::npos) << error.dump();
    const Json message = client.last("window/showMessage");
    ASSERT_FALSE(message.is_null());
    // Type 1 is an error in the protocol's message types.
    EXPECT_EQ(message["params"]["type"], 1);
    EXPECT_NE(message["params"]["message"].get<std::string>().find(c.shown), std::string::npos) << message.dump();
    EXPECT_TRUE(client.last("workspace/applyEdit").is_null());
    EXPECT_EQ(test::countAllRows(store), 0);
}

// The project case carries a carriage return, expected back as a backslash and "r". The procedure
// case carries U+0081, a control character outside ASCII, which is refused just the same.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedNameTest,
    ::testing::Values(RefusedNameCase{"ProjectWithALineBreak", "Pay\rKill CurDir", "Sub Pay()\n    x = 1\nEnd Sub\n",
                                      "The project name \"Pay\\rKill CurDir\""},
                      RefusedNameCase{"ProcedureWithAControlCharacter", "Payroll",
                                      "Sub Pay\u0081()\n    x = 1\nEnd Sub\n", "The procedure name \"Pay\\u0081\""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::lsp
