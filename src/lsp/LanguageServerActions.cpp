/*
 * Offers the editor its code actions and carries out the commands behind them. The actions come
 * from a fresh parse of the open document and only name a command with its arguments; nothing
 * changes until the editor sends that command to executeCommand. There the register numbers the
 * procedures, the resulting line edits become protocol edits, and the editor is asked to apply
 * them. The command's own reply then waits in the pending edit until the editor has answered.
 */
#include "lsp/JsonText.h"
#include "lsp/LanguageServer.h"
#include "platform/Failure.h"

#include <QStringList>

namespace tw::lsp {

namespace {

const std::string kInsertHandler = "trapwise.insertHandler";
const std::string kNumberFile = "trapwise.numberFile";

// Without a list of kinds everything is wanted. A listed kind also covers its subkinds after a
// dot: source covers source.x, but quick does not cover quickfix.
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

/// A core edit of whole lines as the protocol's edit of the document, in its own line ends.
Json editOf(const TextDocument& document, const vbsource::TextEdit& edit, PositionEncoding encoding) {
    const QString end = document.lineEnd();
    const int count = document.lineCount();
    const int last = count - 1;
    const Position textEnd = document.positionOf(last, static_cast<int>(document.line(last).size()), encoding);
    const int after = edit.line + static_cast<int>(edit.oldLines.size());
    QString text = edit.newLines.join(end);
    if (after < count) {
        // A pure deletion adds no line end, as that would leave an empty line.
        if (!edit.newLines.isEmpty()) {
            text += end;
        }
        return {{"range", rangeJson({edit.line, 0}, {after, 0})}, {"newText", utf8(text)}};
    }
    // The edit reaches the last line, which has no line end of its own.
    if (edit.line >= count) {
        return {{"range", rangeJson(textEnd, textEnd)}, {"newText", utf8(end + text)}};
    }
    return {{"range", rangeJson({edit.line, 0}, textEnd)}, {"newText", utf8(text)}};
}

} // namespace

Json LanguageServer::codeActions(const Json& params) {
    // Called only for its check: it throws InvalidParams when the URI is no local file.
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
    if (here != nullptr && !here->hasOnError && wanted(params, "quickfix") &&
        takesHandler(document->text(), linesOf(*document), here->headerLine)) {
        // The header line is passed along so that executeCommand can name this one procedure to
        // the register.
        Json action = {{"title", "Insert numbered handler"},
                       {"kind", "quickfix"},
                       {"command",
                        {{"title", "Insert numbered handler"},
                         {"command", kInsertHandler},
                         {"arguments", {utf8(uri), here->headerLine}}}}};
        // The uncovered diagnostics the client sent are attached, so the editor can show the
        // action as their fix.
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
    // Stays empty for the command on the whole file, which names no single procedure.
    std::optional<int> header;
    if (command == kInsertHandler) {
        if (arguments.size() < 2 || !arguments[1].is_number_integer()) {
            throw InvalidParams("insertHandler needs the procedure's header line");
        }
        header = arguments[1].get<int>();
    }
    const QString project = m_workspace->projectOf(*path).name;
    Numbering numbering;
    try {
        numbering = m_workspace->reg().numberProcedures(project, *path, linesOf(*document), header);
    } catch (const Failure& f) {
        // The user sees the message, and the rethrow lets request answer the command with
        // RequestFailed.
        showMessage(1, f.text());
        throw;
    }
    for (const QString& skipped : numbering.skipped) {
        m_log("skipped: " + utf8(skipped));
    }
    // With no new number there is no edit to send, so the command is answered at once instead of
    // through a pending edit.
    if (numbering.numbers.empty()) {
        const QString why = numbering.skipped.isEmpty() ? QStringLiteral("Every procedure has a handler already.")
                                                        : numbering.skipped.join(QLatin1Char('\n'));
        showMessage(3, why);
        reply(id, {{"applied", false}, {"numbers", Json::array()}});
        return;
    }
    const PositionEncoding encoding = m_workspace->settings().encoding;
    Json edits = Json::array();
    for (const vbsource::TextEdit& e : numbering.edits) {
        edits.push_back(editOf(*document, e, encoding));
    }
    PendingEdit pending{id, project, numbering.numbers};
    Json edit;
    // The versioned form lets the editor refuse the edit if the text has moved on since; handle
    // then takes the numbers back.
    if (m_documentChanges) {
        edit["documentChanges"] = {
            {{"textDocument", {{"uri", utf8(uri)}, {"version", document->version()}}}, {"edits", edits}}};
    } else {
        edit["changes"] = {{utf8(uri), edits}};
    }
    // A single number 12 gives "Insert handler err_12"; three numbers give "Number 3 procedures".
    const std::string label = numbering.numbers.size() == 1
                                  ? "Insert handler err_" + std::to_string(numbering.numbers.front())
                                  : "Number " + std::to_string(numbering.numbers.size()) + " procedures";
    sendRequest("workspace/applyEdit", {{"label", label}, {"edit", edit}}, std::move(pending));
}

} // namespace tw::lsp
