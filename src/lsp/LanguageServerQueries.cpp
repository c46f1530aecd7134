/*
 * Answers three read-only requests: what the register says of the handler number under the cursor,
 * the outline of one document, and a search over the projects of the open documents. Module text
 * comes from the workspace; the hover matches one line against a pattern, the other two parse
 * whole modules with readText. The project name found by projectOf decides which register rows are
 * asked for. A document the workspace does not hold gives a null hover and an empty outline.
 */
#include "lsp/JsonText.h"
#include "lsp/LanguageServer.h"

#include "core/HandlerSnippet.h"

#include <QRegularExpression>

#include <set>

namespace tw::lsp {

namespace {

// SymbolKind values fixed by the Language Server Protocol; clients read them by number, so they
// cannot be renumbered here.
constexpr int kSymbolMethod = 6;
constexpr int kSymbolProperty = 7;
constexpr int kSymbolFunction = 12;

/// The handler number under a column of a line: within err_N, within a whole "On Error GoTo
/// err_N" statement, or within "Refer to Error number N".
std::optional<int> numberAt(const QString& line, int column) {
    // The whole statement is one match, so its keywords answer for the number as well as err_N
    // does: in "On Error GoTo err_12" the match runs from 0 to 20, and a cursor on "GoTo" finds
    // 12.
    static const QRegularExpression pieces(
        QStringLiteral("On\\s+(?:Local\\s+)?Error\\s+GoTo\\s+err_(-?\\d+)|\\berr_(-?\\d+)|"
                       "Refer to Error number\\s+(-?\\d+)"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = pieces.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // capturedEnd is one past the last character, and it is let in so that a cursor standing
        // just after the last digit still counts.
        if (column < m.capturedStart() || column > m.capturedEnd()) {
            continue;
        }
        // A match fills one of the three groups; the others come back empty and fail toInt. A
        // number too large for int fails too, and the search goes on to the next match.
        for (int group = 1; group <= 3; ++group) {
            bool ok = false;
            const int n = m.captured(group).toInt(&ok);
            if (ok) {
                return n;
            }
        }
    }
    return std::nullopt;
}

int symbolKind(vbsource::ProcedureKind kind) {
    switch (kind) {
    case vbsource::ProcedureKind::Function:
        return kSymbolFunction;
    case vbsource::ProcedureKind::Sub:
        return kSymbolMethod;
    default:
        return kSymbolProperty;
    }
}

QString textOf(std::string_view latin1) {
    return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size()));
}

QString keyword(vbsource::ProcedureKind kind) {
    return textOf(vbsource::keywordOf(kind));
}

} // namespace

Json LanguageServer::hover(const Json& params) {
    const QString path = pathOfParams(params);
    const QString uri = stringAt(objectAt(params, "textDocument"), "uri");
    const TextDocument* document = m_workspace->document(uri);
    if (document == nullptr) {
        return nullptr;
    }
    const Position p = positionFrom(params.at("position"));
    const QString line = document->line(p.line);
    // Clients may count characters in another encoding than QString does, so the position goes
    // through document offsets; the difference from the line's start is then an index into line.
    const PositionEncoding encoding = m_workspace->settings().encoding;
    // The column in UTF-16 units, as the text is held.
    const int column = static_cast<int>(document->offsetOf(p, encoding) - document->offsetOf({p.line, 0}, encoding));
    const std::optional<int> number = numberAt(line, column);
    if (!number) {
        return nullptr;
    }
    const QString project = m_workspace->projectOf(path).name;
    const std::optional<RegisterRow> row = m_workspace->reg().row(project, *number);
    QString text;
    if (!row) {
        text = QStringLiteral("**err_%1** is not in the register of %2.").arg(*number).arg(project);
    } else {
        // Each arg call fills the lowest markers still open, so the calls must keep the order of
        // the numbers: %1, then %2 to %5 together, %6, and last %7 with %8.
        text = QStringLiteral("**err_%1** of %2\n\n"
                              "- Procedure: %3\n"
                              "- Message: \"%4\"%5\n"
                              "- Style: %6\n"
                              "- Title: %7\n"
                              "- Exit statement: %8")
                   .arg(row->number)
                   .arg(row->project, row->procedure, row->message,
                        row->includesErrorText ? QStringLiteral(" & Error$") : QString())
                   .arg(row->style)
                   .arg(row->title, textOf(exitStatementOfChoice(row->exitChoice)));
    }
    return {{"contents", {{"kind", "markdown"}, {"value", utf8(text)}}}};
}

Json LanguageServer::documentSymbols(const Json& params) {
    pathOfParams(params);
    const QString uri = stringAt(objectAt(params, "textDocument"), "uri");
    const TextDocument* document = m_workspace->document(uri);
    if (document == nullptr) {
        return Json::array();
    }
    const PositionEncoding encoding = m_workspace->settings().encoding;
    const vbsource::Module module = readText(document->text());
    Json symbols = Json::array();
    for (const vbsource::Procedure& p : module.procedures) {
        // A negative endLine means no end line is known; the range then stops at the end of the
        // header, which may run over several lines.
        const int last = p.endLine >= 0 ? p.endLine : p.headerLastLine;
        const Position start{p.headerLine, 0};
        const Position end{last, document->lineLength(last, encoding)};
        // The protocol wants selectionRange inside range, so it covers the header's first line and
        // starts where the range does.
        const Position headerEnd{p.headerLine, document->lineLength(p.headerLine, encoding)};
        QString detail = keyword(p.kind);
        if (!p.errorGoTos.empty()) {
            detail += QStringLiteral(", err_%1").arg(p.errorGoTos.front());
        }
        symbols.push_back({{"name", utf8(procedureName(p))},
                           {"detail", utf8(detail)},
                           {"kind", symbolKind(p.kind)},
                           {"range", rangeJson(start, end)},
                           {"selectionRange", rangeJson(start, headerEnd)}});
    }
    return symbols;
}

Json LanguageServer::workspaceSymbols(const Json& params) {
    const QString query = stringAt(params, "query").trimmed();
    Json symbols = Json::array();
    if (query.isEmpty()) {
        return symbols;
    }
    // The projects of the open documents, each searched once.
    std::set<QString> searched;
    for (const QString& uri : m_workspace->openUris()) {
        const std::optional<QString> path = m_workspace->pathForUri(uri);
        if (!path) {
            continue;
        }
        const ProjectOfFile project = m_workspace->projectOf(*path);
        // Names differing in letter case alone are one project: after "Billing", a document of
        // "BILLING" is passed over and its rows are not listed twice.
        if (!searched.insert(project.name.toCaseFolded()).second) {
            continue;
        }
        // The rows are fetched before the project's files are parsed, so a project with no match
        // costs no parsing. The limit of 200 holds for each project, not for the whole answer.
        const std::vector<RegisterRow> rows = m_workspace->reg().search(project.name, query, 200);
        if (rows.empty()) {
            continue;
        }
        for (const SourceText& source : m_workspace->projectTexts(project)) {
            const vbsource::Module module = readText(source.text);
            for (const vbsource::Procedure& p : module.procedures) {
                for (const RegisterRow& row : rows) {
                    // A row becomes a symbol where a procedure's error GoTo names its number, so a
                    // number used in two procedures gives two symbols and one found in no source
                    // gives none.
                    const auto goTo = std::find(p.errorGoTos.begin(), p.errorGoTos.end(), row.number);
                    if (goTo == p.errorGoTos.end()) {
                        continue;
                    }
                    const int line = p.errorGoToLines[static_cast<std::size_t>(goTo - p.errorGoTos.begin())];
                    symbols.push_back({{"name", utf8(QStringLiteral("err_%1 %2").arg(row.number).arg(row.procedure))},
                                       {"kind", symbolKind(p.kind)},
                                       {"containerName", utf8(project.name)},
                                       {"location",
                                        {{"uri", utf8(m_workspace->uriFor(source.file))},
                                         {"range", rangeJson({line, 0}, {line, 0})}}}});
                }
            }
        }
    }
    return symbols;
}

} // namespace tw::lsp
