#include "lsp/JsonText.h"
#include "lsp/LanguageServer.h"
#include "platform/Failure.h"

#include <QStringList>

namespace tw::lsp {

namespace {

const std::string kInsertHandler = "trapwise.insertHandler";
const std::string kNumberFile = "trapwise.numberFile";

bool wanted(const Json& params, const std::string& kind) {
    const Json context = params.value("context", Json::object());
    if (!context.is_object() || !context.contains("only") || !context["only"].is_array()) {
        return true;
    }
    for (const Json& only : context["only"]) {
        if (only.is_string()) {
            const std::string prefix = only.get<std::string>();
            if (kind == prefix || kind.rfind(prefix + ".", 0) == 0) {
                return true;
            }
        }
    }
    return false;
}

QStringList linesOf(const TextDocument& document) {
    QStringList lines;
    lines.reserve(document.lineCount());
    for (int i = 0; i < document.lineCount(); ++i) {
        lines << document.line(i);
    }
    return lines;
}

Json insertAt(const TextDocument& document, int line, const QStringList& lines, PositionEncoding encoding) {
    QString text;
    const QString end = document.lineEnd();
    for (const QString& l : lines) {
        text += l + end;
    }
    // Past the last line there is no line to go before: the text then starts a line of its own.
    if (line >= document.lineCount()) {
        const int last = document.lineCount() - 1;
        const Position at = document.positionOf(last, static_cast<int>(document.line(last).size()), encoding);
        return {{"range", rangeJson(at, at)}, {"newText", utf8(end + text.left(text.size() - end.size()))}};
    }
    const Position at{line, 0};
    return {{"range", rangeJson(at, at)}, {"newText", utf8(text)}};
}

} // namespace

Json LanguageServer::codeActions(const Json& params) {
    pathOfParams(params);
    const QString uri = stringAt(objectAt(params, "textDocument"), "uri");
    const int line = positionFrom(objectAt(objectAt(params, "range"), "start")).line;
    const TextDocument* document = m_workspace->document(uri);
    if (document == nullptr) {
        return Json::array();
    }
    const vbsource::Module module = readText(document->text());
    Json actions = Json::array();
    const vbsource::Procedure* here = vbsource::procedureAtLine(module, line);
    if (here != nullptr && !here->hasOnError && wanted(params, "quickfix")) {
        Json action = {{"title", "Insert numbered handler"},
                       {"kind", "quickfix"},
                       {"command",
                        {{"title", "Insert numbered handler"},
                         {"command", kInsertHandler},
                         {"arguments", {utf8(uri), here->headerLine}}}}};
        Json diagnostics = Json::array();
        const Json context = params.value("context", Json::object());
        if (context.is_object() && context.contains("diagnostics") && context["diagnostics"].is_array()) {
            for (const Json& d : context["diagnostics"]) {
                if (d.is_object() && d.value("code", Json()) == "uncovered") {
                    diagnostics.push_back(d);
                }
            }
        }
        if (!diagnostics.empty()) {
            action["diagnostics"] = diagnostics;
        }
        actions.push_back(std::move(action));
    }
    bool anyBare = false;
    for (const vbsource::Procedure& p : module.procedures) {
        anyBare = anyBare || !p.hasOnError;
    }
    if (anyBare && wanted(params, "source")) {
        actions.push_back({{"title", "Number every bare procedure in this file"},
                           {"kind", "source"},
                           {"command",
                            {{"title", "Number every bare procedure in this file"},
                             {"command", kNumberFile},
                             {"arguments", {utf8(uri)}}}}});
    }
    return actions;
}

void LanguageServer::executeCommand(const Json& id, const Json& params) {
    const std::string command = params.value("command", std::string());
    const Json arguments = params.value("arguments", Json::array());
    if ((command != kInsertHandler && command != kNumberFile) || !arguments.is_array() || arguments.empty() ||
        !arguments[0].is_string()) {
        throw InvalidParams("no such command, or not its arguments: " + command);
    }
    const QString uri = QString::fromStdString(arguments[0].get<std::string>());
    const std::optional<QString> path = m_workspace->pathForUri(uri);
    TextDocument* document = m_workspace->document(uri);
    if (!path || document == nullptr) {
        throw InvalidParams("the document is not open: " + utf8(uri));
    }
    const vbsource::Module module = readText(document->text());
    std::vector<int> headers;
    if (command == kInsertHandler) {
        if (arguments.size() < 2 || !arguments[1].is_number_integer()) {
            throw InvalidParams("insertHandler needs the procedure's header line");
        }
        headers.push_back(arguments[1].get<int>());
    } else {
        for (const vbsource::Procedure& p : module.procedures) {
            headers.push_back(p.headerLine);
        }
    }
    const QString project = m_workspace->projectOf(*path).name;
    const Numbering numbering = m_workspace->reg().numberProcedures(project, linesOf(*document), headers);
    for (const QString& skipped : numbering.skipped) {
        m_log("skipped: " + utf8(skipped));
    }
    if (numbering.handlers.empty()) {
        const QString why = numbering.skipped.isEmpty() ? QStringLiteral("Every procedure has a handler already.")
                                                        : numbering.skipped.join(QLatin1Char('\n'));
        showMessage(3, why);
        reply(id, {{"applied", false}, {"numbers", Json::array()}});
        return;
    }
    const PositionEncoding encoding = m_workspace->settings().encoding;
    Json edits = Json::array();
    PendingEdit pending{id, project, {}};
    for (const PlannedHandler& h : numbering.handlers) {
        edits.push_back(insertAt(*document, h.insertion.afterLine + 1, h.insertion.head, encoding));
        edits.push_back(insertAt(*document, h.insertion.beforeLine, h.insertion.tail, encoding));
        pending.numbers.push_back(h.number);
    }
    Json edit;
    if (m_documentChanges) {
        edit["documentChanges"] = {
            {{"textDocument", {{"uri", utf8(uri)}, {"version", document->version()}}}, {"edits", edits}}};
    } else {
        edit["changes"] = {{utf8(uri), edits}};
    }
    const std::string label = numbering.handlers.size() == 1
                                  ? "Insert handler err_" + std::to_string(numbering.handlers.front().number)
                                  : "Number " + std::to_string(numbering.handlers.size()) + " procedures";
    sendRequest("workspace/applyEdit", {{"label", label}, {"edit", edit}}, std::move(pending));
}

} // namespace tw::lsp
