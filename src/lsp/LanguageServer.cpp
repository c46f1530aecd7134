/*
 * Runs a JSON-RPC session with an editor: frames are parsed, sorted into requests, notifications
 * and responses, and answered through the sink. The workspace is created by initialize; until then
 * other requests are refused and notifications other than exit are dropped. Opening or changing a
 * document updates its text in the workspace and then publishes fresh diagnostics for it. An edit
 * the editor is asked to apply is held in the pending map under the server's own id, and the
 * command that caused it is answered when the editor's response arrives.
 */
#include "lsp/LanguageServer.h"

#include "lsp/JsonText.h"
#include "platform/Failure.h"

namespace tw::lsp {

namespace {

// kWarning and kHint are diagnostic severities of the protocol; kError and kMessageWarning are
// message types for showMessage, a separate scale.
constexpr int kError = 1;
constexpr int kWarning = 2;
constexpr int kHint = 4;
constexpr int kMessageWarning = 2;

// A null id still counts here, so such a message is refused by validId instead of passing as a
// notification.
bool isRequest(const Json& m) {
    return m.contains("id") && m.contains("method");
}

/// An id the protocol allows: a number or a string.
bool validId(const Json& id) {
    return id.is_number_integer() || id.is_string();
}

// The client lists encodings by preference, so the first known one wins: utf-32, utf-16 gives
// utf-32. When nothing usable is offered the answer is utf-16, the protocol's default. The name
// goes back to the client in the capabilities and must agree with the value returned, since both
// sides count characters by it.
PositionEncoding chooseEncoding(const Json& capabilities, std::string& name) {
    const Json general = capabilities.is_object() ? capabilities.value("general", Json::object()) : Json::object();
    const Json offered = general.is_object() ? general.value("positionEncodings", Json::array()) : Json::array();
    if (offered.is_array()) {
        for (const Json& e : offered) {
            if (e == "utf-16" || e == "utf-8" || e == "utf-32") {
                name = e.get<std::string>();
                return name == "utf-8"    ? PositionEncoding::Utf8
                       : name == "utf-32" ? PositionEncoding::Utf32
                                          : PositionEncoding::Utf16;
            }
        }
    }
    name = "utf-16";
    return PositionEncoding::Utf16;
}

} // namespace

LanguageServer::LanguageServer(Sink send, Log log) : m_send(std::move(send)), m_log(std::move(log)) {}

LanguageServer::~LanguageServer() = default;

void LanguageServer::receive(const Frame& frame) {
    if (frame.kind != Frame::Kind::Body) {
        m_log("dropped: " + frame.text);
        replyError(nullptr, frame.kind == Frame::Kind::TooLarge ? rpc::InvalidRequest : rpc::ParseError, frame.text);
        return;
    }
    Json message;
    try {
        message = Json::parse(frame.text);
    } catch (const Json::parse_error& e) {
        m_log(std::string("malformed JSON: ") + e.what());
        replyError(nullptr, rpc::ParseError, "the message is not JSON");
        return;
    }
    handle(message);
}

void LanguageServer::handle(const Json& message) {
    if (!message.is_object() || message.value("jsonrpc", Json()) != "2.0") {
        m_log("dropped: not a JSON-RPC 2.0 message");
        replyError(nullptr, rpc::InvalidRequest, "not a JSON-RPC 2.0 message");
        return;
    }
    if (!message.contains("method")) {
        // A response to one of ours.
        const Json id = message.value("id", Json());
        // Ids are matched against m_pending, the requests sent by sendRequest. An entry exists
        // only after executeCommand ran, so m_workspace is set below.
        if (!id.is_number_integer() || m_pending.count(id.get<long>()) == 0) {
            m_log("dropped: a response to no request of ours");
            return;
        }
        // Taken out before anything is sent, so a second response with the same id is dropped and
        // the command is answered once.
        PendingEdit pending = std::move(m_pending.at(id.get<long>()));
        m_pending.erase(id.get<long>());
        // An error response has no result and so counts as not applied.
        const bool applied = message.contains("result") && message["result"].is_object() &&
                             message["result"].value("applied", false) == true;
        if (applied) {
            reply(pending.requestId, {{"applied", true}, {"numbers", pending.numbers}});
            return;
        }
        QString numbers;
        for (const int n : pending.numbers) {
            numbers += (numbers.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("err_%1").arg(n);
        }
        // The numbers entered the register before the edit was sent, so a refused edit would leave
        // numbers there with no handler in the source.
        try {
            m_workspace->reg().takeBack(pending.project, pending.numbers);
            showMessage(kMessageWarning,
                        QStringLiteral("The editor did not apply the handler; %1 was taken back out of the register.")
                            .arg(numbers));
        } catch (const Failure& f) {
            showMessage(kError, QStringLiteral("The editor did not apply the handler, and %1 could not be taken back "
                                               "out of the register: %2")
                                    .arg(numbers, f.text()));
        }
        reply(pending.requestId, {{"applied", false}, {"numbers", Json::array()}});
        return;
    }
    if (!message["method"].is_string()) {
        replyError(message.contains("id") ? message["id"] : Json(), rpc::InvalidRequest, "the method is no string");
        return;
    }
    const std::string method = message["method"].get<std::string>();
    const Json params = message.value("params", Json::object());
    if (isRequest(message)) {
        const Json& id = message["id"];
        if (!validId(id)) {
            replyError(nullptr, rpc::InvalidRequest, "the id must be a number or a string");
            return;
        }
        request(id, method, params);
    } else {
        notification(method, params);
    }
}

// The checks run in order: initialize first, as it alone may come without a workspace, then the
// missing workspace, then shutdown. The exceptions caught around the methods become error replies,
// so that the client is not left waiting for its id.
void LanguageServer::request(const Json& id, const std::string& method, const Json& params) {
    if (method == "initialize") {
        // The workspace doubles as the mark of a finished initialize. InvalidParams is thrown
        // before it is made, so after such a failure the client can send initialize again.
        if (m_workspace) {
            replyError(id, rpc::InvalidRequest, "initialize came twice");
            return;
        }
        try {
            reply(id, initialize(params));
        } catch (const InvalidParams& e) {
            replyError(id, rpc::InvalidParamsCode, e.what());
        }
        return;
    }
    if (!m_workspace) {
        replyError(id, rpc::ServerNotInitialized, "the server is not initialized");
        return;
    }
    if (m_shutdown) {
        replyError(id, rpc::InvalidRequest, "the server is shutting down");
        return;
    }
    try {
        if (method == "shutdown") {
            m_shutdown = true;
            reply(id, nullptr);
        } else if (method == "textDocument/codeAction") {
            reply(id, codeActions(params));
        } else if (method == "workspace/executeCommand") {
            // Not wrapped in reply: the answer may have to wait for the editor's response to the
            // edit.
            executeCommand(id, params);
        } else if (method == "textDocument/hover") {
            reply(id, hover(params));
        } else if (method == "textDocument/documentSymbol") {
            reply(id, documentSymbols(params));
        } else if (method == "workspace/symbol") {
            reply(id, workspaceSymbols(params));
        } else {
            m_log("unknown method: " + method);
            replyError(id, rpc::MethodNotFound, "no such method: " + method);
        }
    } catch (const InvalidParams& e) {
        replyError(id, rpc::InvalidParamsCode, e.what());
    } catch (const Json::exception& e) {
        // Reached when a member is there with the wrong type, such as a command that is a number,
        // which value() cannot convert to a string.
        replyError(id, rpc::InvalidParamsCode, std::string("the parameters do not fit: ") + e.what());
    } catch (const Failure& f) {
        replyError(id, rpc::RequestFailed, utf8(f.text()));
    }
}

void LanguageServer::notification(const std::string& method, const Json& params) {
    // Handled before the checks below, so that exit works before initialize and after shutdown.
    // Only a shutdown beforehand gives status 0.
    if (method == "exit") {
        m_exitStatus = m_shutdown ? 0 : 1;
        return;
    }
    if (!m_workspace || m_shutdown) {
        m_log("dropped before initialize or after shutdown: " + method);
        return;
    }
    try {
        if (method == "textDocument/didOpen") {
            didOpen(params);
        } else if (method == "textDocument/didChange") {
            didChange(params);
        } else if (method == "textDocument/didClose") {
            didClose(params);
        } else if (method == "initialized" || method == "textDocument/didSave" || method.rfind("$/", 0) == 0 ||
                   method == "workspace/didChangeConfiguration") {
            // Nothing to do: the server reads what it needs when it needs it.
        } else {
            m_log("dropped unknown notification: " + method);
        }
    } catch (const InvalidParams& e) {
        m_log(method + " dropped: " + e.what());
    } catch (const Json::exception& e) {
        m_log(method + " dropped: " + e.what());
    } catch (const Failure& f) {
        m_log(method + ": " + utf8(f.text()));
    }
}

Json LanguageServer::initialize(const Json& params) {
    if (!params.is_object()) {
        throw InvalidParams("initialize needs its parameters");
    }
    Settings settings;
    std::string encoding;
    const Json capabilities = params.value("capabilities", Json::object());
    settings.encoding = chooseEncoding(capabilities, encoding);
    if (capabilities.is_object() && capabilities.contains("workspace") && capabilities["workspace"].is_object()) {
        const Json& ws = capabilities["workspace"];
        // Decides the form of the edit in executeCommand: with it, an edit names the document
        // version it was made for.
        m_documentChanges = ws.contains("workspaceEdit") && ws["workspaceEdit"].is_object() &&
                            ws["workspaceEdit"].value("documentChanges", false) == true;
    }
    QString folderUri;
    // The first workspace folder wins over rootUri; further folders are not used. A first folder
    // without a string uri fails the whole request, while a missing or empty list falls through to
    // rootUri.
    if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array() &&
        !params["workspaceFolders"].empty()) {
        folderUri = stringAt(params["workspaceFolders"][0], "uri");
    } else if (params.contains("rootUri") && params["rootUri"].is_string()) {
        folderUri = QString::fromStdString(params["rootUri"].get<std::string>());
    }
    if (!folderUri.isEmpty()) {
        if (const std::optional<QString> folder = Workspace::pathOf(folderUri)) {
            settings.folder = *folder;
        } else {
            m_log("the workspace folder is not a file URI; the current folder stands in for it");
        }
    }
    const Json options = params.value("initializationOptions", Json::object());
    // An option that is missing or of the wrong type is skipped, and the value in Settings stands.
    if (options.is_object()) {
        if (options.contains("project") && options["project"].is_string()) {
            settings.project = QString::fromStdString(options["project"].get<std::string>());
        }
        if (options.contains("store") && options["store"].is_string()) {
            settings.store = QString::fromStdString(options["store"].get<std::string>());
        }
        if (options.contains("uncovered") && options["uncovered"].is_boolean()) {
            settings.uncovered = options["uncovered"].get<bool>();
        }
    }
    // Made last, from complete settings, because its presence opens the server to other requests.
    m_workspace = std::make_unique<Workspace>(settings);
    m_log("store: " + utf8(m_workspace->reg().store().shown()));
    // The change kind 2 announces incremental changes, the ones with a range that didChange
    // applies piece by piece. The command names must be the ones executeCommand accepts.
    return {{"capabilities",
             {{"positionEncoding", encoding},
              {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
              {"hoverProvider", true},
              {"codeActionProvider", {{"codeActionKinds", {"quickfix", "source"}}}},
              {"executeCommandProvider", {{"commands", {"trapwise.insertHandler", "trapwise.numberFile"}}}},
              {"documentSymbolProvider", true},
              {"workspaceSymbolProvider", true}}},
            {"serverInfo", {{"name", "trapwise-lsp"}}}};
}

QString LanguageServer::pathOfParams(const Json& params) const {
    const QString uri = stringAt(objectAt(params, "textDocument"), "uri");
    const std::optional<QString> path = m_workspace->pathForUri(uri);
    if (!path) {
        throw InvalidParams("the document is not a local file: " + utf8(uri));
    }
    return *path;
}

void LanguageServer::didOpen(const Json& params) {
    const Json& doc = objectAt(params, "textDocument");
    const QString uri = stringAt(doc, "uri");
    const std::optional<QString> path = Workspace::pathOf(uri);
    if (!path) {
        m_log("not a local file, not read: " + utf8(uri));
        return;
    }
    if (!isModuleFile(*path)) {
        m_log("not a module, not read: " + utf8(*path));
        return;
    }
    m_workspace->open(uri, *path, stringAt(doc, "text"), doc.value("version", 0));
    publishDiagnostics(uri);
}

void LanguageServer::didChange(const Json& params) {
    const Json& doc = objectAt(params, "textDocument");
    const QString uri = stringAt(doc, "uri");
    TextDocument* document = m_workspace->document(uri);
    if (document == nullptr) {
        m_log("a change of a document that is not open: " + utf8(uri));
        return;
    }
    if (!params.contains("contentChanges") || !params["contentChanges"].is_array()) {
        throw InvalidParams("contentChanges must be an array");
    }
    // The changes apply in the order given, and each range refers to the text left by the one
    // before. If the first inserts ab at the start of a line, a second at character 2 of that line
    // lands right behind it.
    for (const Json& change : params["contentChanges"]) {
        const QString text = stringAt(change, "text");
        if (change.contains("range")) {
            const Json& range = objectAt(change, "range");
            document->replace(positionFrom(range.at("start")), positionFrom(range.at("end")), text,
                              m_workspace->settings().encoding);
        } else {
            document->replaceAll(text);
        }
    }
    if (doc.contains("version") && doc["version"].is_number_integer()) {
        document->setVersion(doc["version"].get<int>());
    }
    publishDiagnostics(uri);
}

void LanguageServer::didClose(const Json& params) {
    const QString uri = stringAt(objectAt(params, "textDocument"), "uri");
    m_workspace->close(uri);
    // An empty list makes the editor drop the diagnostics it still shows for the closed file.
    m_send({{"jsonrpc", "2.0"},
            {"method", "textDocument/publishDiagnostics"},
            {"params", {{"uri", utf8(uri)}, {"diagnostics", Json::array()}}}});
}

// The check takes the texts of the whole project, since a number can recur in another file, but
// only findings in this document are sent. Other open files keep their diagnostics until they are
// changed or opened themselves.
void LanguageServer::publishDiagnostics(const QString& uri) {
    TextDocument* document = m_workspace->document(uri);
    const std::optional<QString> path = m_workspace->pathForUri(uri);
    if (document == nullptr || !path) {
        return;
    }
    const ProjectOfFile project = m_workspace->projectOf(*path);
    std::vector<Finding> findings;
    try {
        findings = m_workspace->reg().check(project.name, m_workspace->projectTexts(project),
                                            m_workspace->settings().uncovered);
    } catch (const Failure& f) {
        // Nothing is published on failure, so the editor keeps the diagnostics it had before.
        showMessage(kMessageWarning, QStringLiteral("Trapwise cannot check %1: %2").arg(*path, f.text()));
        return;
    }
    const PositionEncoding encoding = m_workspace->settings().encoding;
    Json diagnostics = Json::array();
    for (const Finding& shown : findings) {
        const tw::Finding& f = shown.finding;
        if (f.file != *path || f.line < 1) {
            continue;
        }
        const int line = f.line - 1;
        const QString text = document->line(line);
        // The mark skips the indentation: four blanks before x = 1 give characters 4 to 9. A line
        // of blanks gives an empty range at its end.
        int first = 0;
        while (first < text.size() && (text.at(first) == u' ' || text.at(first) == u'\t')) {
            ++first;
        }
        const bool hint = f.kind == QLatin1String("uncovered") || f.kind == QLatin1String("handled");
        Json d = {{"range", rangeJson(document->positionOf(line, first, encoding),
                                      document->positionOf(line, static_cast<int>(text.size()), encoding))},
                  {"severity", hint ? kHint : kWarning},
                  {"code", utf8(f.kind)},
                  {"source", "trapwise"},
                  {"message", utf8(f.message)}};
        // The other places that hold the same number are attached as empty ranges at the start of
        // their lines. Column 0 is the same in each encoding, so their text need not be looked up.
        if (!shown.also.empty()) {
            Json related = Json::array();
            for (const SourceLocation& other : shown.also) {
                const Position at{other.line - 1, 0};
                related.push_back(
                    {{"location",
                      {{"uri", utf8(m_workspace->uriFor(other.file))}, {"range", rangeJson(at, {at.line, 0})}}},
                     {"message", utf8(QStringLiteral("err_%1 also stands here").arg(f.number.value_or(0)))}});
            }
            d["relatedInformation"] = related;
        }
        diagnostics.push_back(std::move(d));
    }
    m_send({{"jsonrpc", "2.0"},
            {"method", "textDocument/publishDiagnostics"},
            {"params", {{"uri", utf8(uri)}, {"version", document->version()}, {"diagnostics", diagnostics}}}});
}

void LanguageServer::showMessage(int type, const QString& text) {
    m_log(utf8(text));
    m_send(
        {{"jsonrpc", "2.0"}, {"method", "window/showMessage"}, {"params", {{"type", type}, {"message", utf8(text)}}}});
}

void LanguageServer::reply(const Json& id, const Json& result) {
    m_send({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

void LanguageServer::replyError(const Json& id, int code, const std::string& message) {
    m_send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// The entry is stored before sending, so that it is there even if the sink delivers the answer at
// once. The ids are counted separately from the client's and may coincide with them; handle tells
// a response from a request by the missing method.
void LanguageServer::sendRequest(const std::string& method, const Json& params, PendingEdit pending) {
    const long id = m_nextId++;
    m_pending.emplace(id, std::move(pending));
    m_send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
}

} // namespace tw::lsp
