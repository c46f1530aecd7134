#pragma once

#include "lsp/MessageFraming.h"
#include "lsp/Workspace.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tw::lsp {

using Json = nlohmann::json;

/// The protocol's state machine: takes the client's messages one at a time and sends its own
/// through the sink. Single-threaded; a reply that waits for the client (an edit it is asked to
/// apply) is sent when the client's answer comes in.
class LanguageServer {
public:
    using Sink = std::function<void(const Json&)>;
    using Log = std::function<void(const std::string&)>;

    LanguageServer(Sink send, Log log);
    ~LanguageServer();

    /// One frame of the stream: a body is parsed and handled, a fault is answered or logged.
    void receive(const Frame& frame);
    void handle(const Json& message);

    /// True once exit came; the status the program then ends with.
    bool exited() const { return m_exitStatus.has_value(); }
    int exitStatus() const { return m_exitStatus.value_or(1); }
    /// The status when the input ends without exit: 0 after shutdown, 1 otherwise.
    int statusAtEndOfInput() const { return m_shutdown ? 0 : 1; }

    /// The workspace, for a benchmark that reads the server in-process; null before initialize.
    Workspace* workspace() { return m_workspace.get(); }

private:
    struct PendingEdit {
        Json requestId;
        QString project;
        std::vector<int> numbers;
    };

    void request(const Json& id, const std::string& method, const Json& params);
    void notification(const std::string& method, const Json& params);
    void response(const Json& id, const Json& message);

    Json initialize(const Json& params);
    void didOpen(const Json& params);
    void didChange(const Json& params);
    void didClose(const Json& params);
    Json codeActions(const Json& params);
    /// Answers through the pending edit, or now when nothing is to be applied.
    void executeCommand(const Json& id, const Json& params);
    Json hover(const Json& params);
    Json documentSymbols(const Json& params);
    Json workspaceSymbols(const Json& params);

    void publishDiagnostics(const QString& uri);
    void showMessage(int type, const QString& text);
    void reply(const Json& id, const Json& result);
    void replyError(const Json& id, int code, const std::string& message);
    void sendRequest(const std::string& method, const Json& params, PendingEdit pending);

    /// The open document's path and text; fails with InvalidParams for a URI that is not a file.
    QString pathOfParams(const Json& params) const;

    Sink m_send;
    Log m_log;
    std::unique_ptr<Workspace> m_workspace;
    bool m_shutdown = false;
    bool m_documentChanges = false;
    std::optional<int> m_exitStatus;
    long m_nextId = 1;
    std::map<long, PendingEdit> m_pending;
};

} // namespace tw::lsp
