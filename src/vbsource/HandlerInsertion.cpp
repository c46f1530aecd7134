/*
 * Works out the edits that put an error handler into a procedure, or a message saying why there
 * are none; it changes no text itself. The procedure is found by the caret's line, or by name with
 * the kind and the caret as tie-breakers. Both ways end in planHandler, which checks the
 * procedure, takes the handler text apart, checks that its exit suits the procedure, and only then
 * has placeHandler build the edits. Line numbers are indexes into the given list, counted from 0.
 */
#include "vbsource/HandlerInsertion.h"

#include "vbsource/CodeIndent.h"

#include <QRegularExpression>

#include <optional>

namespace tw::vbsource {

namespace {

/// Where a line's statement begins, as blanks: past its indent and past a line number, so that
/// inserted lines stand in the column of the code rather than of the numbers.
QString codeIndent(const QString& line) {
    const QString indent = leadingBlanks(line);
    qsizetype i = indent.size();
    while (i < line.size() && line.at(i).isDigit()) {
        ++i;
    }
    // Digits count as a line number only when a blank follows them; for "10:" or a line of digits
    // alone the plain indent is the answer.
    if (i == indent.size() || i == line.size() || !line.at(i).isSpace()) {
        return indent;
    }
    while (i < line.size() && line.at(i).isSpace()) {
        ++i;
    }
    // The number and the blanks after it are matched by as many spaces: "10  x = 1" gives four.
    return indent + QString(i - indent.size(), QLatin1Char(' '));
}

// Makes a copy, so the result does not depend on the buffer the view points into.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A handler text taken apart: statement is its first line, trimmed, and rest holds the later lines
// as they came, empty ones included.
struct Snippet {
    QString statement;
    QStringList rest;
    /// Its last line that is not empty: the statement that ends the handler.
    QString exit;
};

/// The handler text: "On Error GoTo err_N" first, a label "err_N:" of the same N further down.
std::optional<Snippet> readSnippet(const QString& handler) {
    QString normalised = handler;
    // The pair has to go first; otherwise each CR LF would turn into two line breaks.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalised.split(QLatin1Char('\n'));
    // Takes err_12 as well as err_-12, but nothing may follow the number: a comment on the same
    // line makes the text no handler.
    static const QRegularExpression statement(QStringLiteral("^On\\s+Error\\s+GoTo\\s+(err_-?\\d+)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const auto match = statement.match(lines.front().trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QString label = match.captured(1) + QLatin1Char(':');
    bool hasLabel = false;
    for (const QString& line : lines) {
        hasLabel = hasLabel || line.trimmed().compare(label, Qt::CaseInsensitive) == 0;
    }
    if (!hasLabel) {
        return std::nullopt;
    }
    Snippet s{lines.front().trimmed(), {}, {}};
    lines.removeFirst();
    // The last line with text wins, so trailing empty lines do not hide the exit. The label found
    // above is among these lines, so exit is not empty afterwards.
    for (const QString& line : lines) {
        if (!line.trimmed().isEmpty()) {
            s.exit = line.trimmed();
        }
    }
    s.rest = lines;
    return s;
}

/// Where the End statement begins on a line that holds statements before it: after the last
/// colon outside a string and before the comment.
qsizetype endStatementStart(const QString& line) {
    // In "x = 1: End Sub" the colon stands at 5, so the result is 6; without a separating colon it
    // is 0.
    qsizetype lastColon = -1;
    bool inString = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // A doubled quote within a string flips the flag twice, which leaves the scan inside the
        // string.
        if (c == QLatin1Char('"')) {
            inString = !inString;
        } else if (inString) {
            continue;
        } else if (c == QLatin1Char('\'')) {
            break;
        } else if (c == QLatin1Char(':') && (i + 1 == line.size() || line.at(i + 1) != QLatin1Char('='))) {
            // A colon followed by nothing but blanks or a comment has no statement after it and is
            // passed over, as the := of a named argument already was.
            if (!line.mid(i + 1).trimmed().isEmpty() && line.mid(i + 1).trimmed().front() != QLatin1Char('\'')) {
                lastColon = i;
            }
        }
    }
    return lastColon + 1;
}

QString kindAndName(const Procedure& p) {
    return text(keywordOf(p.kind)) + QLatin1Char(' ') + text(p.name);
}

/// The edits that put a handler read from its text into a procedure that can take it.
std::vector<TextEdit> placeHandler(const QStringList& lines, const Procedure& p, const Snippet& snippet) {
    const QString outer = leadingBlanks(lines.at(p.headerLine));
    // Stands only if the procedure has no code yet: four spaces past the header.
    QString body = outer + QStringLiteral("    ");
    QString lastCode;
    // One pass finds the body's indent, from its first line with code, and the code of its last
    // such line, which decides below whether an exit must be added. Empty lines, comments and #
    // directives count for neither.
    for (int i = p.bodyAfterLine + 1; i < p.endLine; ++i) {
        const QString code = codeOf(lines.at(i));
        if (code.isEmpty() || code.front() == QLatin1Char('#')) {
            continue;
        }
        if (lastCode.isEmpty()) {
            body = codeIndent(lines.at(i));
        }
        lastCode = code;
    }
    const QString& endLine = lines.at(p.endLine);
    const qsizetype endAt = p.endShared ? endStatementStart(endLine) : 0;
    QString before; // the statements the End line holds before End, which stay in the body
    if (p.endShared) {
        // endAt - 1 is the separating colon; it is dropped because a line break takes its place.
        before = endLine.left(endAt - 1);
        while (!before.isEmpty() && before.back().isSpace()) {
            before.chop(1);
        }
        // No line above held code, so the body's first statement is on the End line itself and
        // sets the indent.
        if (lastCode.isEmpty()) {
            body = codeIndent(endLine);
        }
        // Only the statement right before End counts: of "x = 1: Exit Sub" this keeps "Exit Sub",
        // and no second exit is added.
        lastCode = codeOf(before.mid(before.lastIndexOf(QLatin1Char(':')) + 1));
    }

    QStringList tail;
    // The body must not run on into the handler; an exit it already ends with is enough.
    const QString exit = text(exitStatementOf(p.kind));
    if (lastCode.compare(exit, Qt::CaseInsensitive) != 0) {
        tail << body + exit;
    }
    static const QRegularExpression labelLine(QStringLiteral("^err_-?\\d+:$"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (const QString& line : snippet.rest) {
        const QString t = line.trimmed();
        if (t.isEmpty()) {
            tail << QString();
        } else if (labelLine.match(t).hasMatch()) {
            // Labels stand at the procedure's own level, as the environment puts them.
            tail << outer + t;
        } else {
            tail << body + t;
        }
    }

    std::vector<TextEdit> edits;
    // Both edits give positions in the lines as passed in; the second is not shifted by the
    // statement the first one adds.
    edits.push_back({p.bodyAfterLine + 1, {}, {body + snippet.statement}});
    if (p.endShared) {
        // The shared line becomes several: the statements it held, then the exit and the handler,
        // then End on a line of its own at the header's indent.
        tail.prepend(before);
        tail << leadingBlanks(lines.at(p.headerLine)) + endLine.mid(endAt).trimmed();
        edits.push_back({p.endLine, {endLine}, tail});
    } else {
        edits.push_back({p.endLine, {}, tail});
    }
    return edits;
}

} // namespace

// The first reason that applies is the one reported, so the order of the checks decides which
// message the user sees.
std::optional<Refusal> procedureRefusal(const QStringList& lines, const Procedure& p) {
    const QString name = text(p.name);
    if (p.skipped) {
        return Refusal{QStringLiteral("%1 carries the comment ' trapwise: skip; nothing was inserted.").arg(name)};
    }
    // placeHandler indexes the lines with endLine and relies on this check having passed.
    if (p.endLine < 0 || p.endLine >= lines.size()) {
        return Refusal{QStringLiteral("%1 has no End line; nothing was inserted.").arg(name)};
    }
    if (p.endLine == p.headerLastLine) {
        return Refusal{
            QStringLiteral("%1 is written on one line; there is no room for an error handler in it.").arg(name)};
    }
    if (!p.errorGoTos.empty()) {
        return Refusal{QStringLiteral("%1 already holds an error handler (On Error GoTo err_%2); nothing was "
                                      "inserted.")
                           .arg(name)
                           .arg(p.errorGoTos.front())};
    }
    if (p.handling == Handling::Own) {
        return Refusal{QStringLiteral("%1 handles its errors itself with an On Error statement of its own; nothing "
                                      "was inserted.")
                           .arg(name)};
    }
    // No On Error GoTo err_N was found above, so nothing of that form leads to this label; adding
    // a handler would leave the old one standing beside it.
    if (!p.errorLabels.empty()) {
        return Refusal{QStringLiteral("%1 holds the label err_%2: but no On Error GoTo err_%2; mend it by hand, "
                                      "nothing was inserted.")
                           .arg(name)
                           .arg(p.errorLabels.front())};
    }
    // placeHandler cuts a shared End line at a colon and treats what stands before it as whole
    // statements, which does not hold when they began on a line above.
    if (p.endShared && p.endContinued) {
        return Refusal{QStringLiteral("The End line of %1 continues statements from the lines above it; split it "
                                      "by hand, nothing was inserted.")
                           .arg(name)};
    }
    return std::nullopt;
}

HandlerPlan planHandler(const QStringList& lines, const Procedure& p, const QString& handlerText) {
    // The procedure is judged before the handler text, so one that can take no handler is reported
    // as such whatever the clipboard holds.
    if (auto refusal = procedureRefusal(lines, p)) {
        return *std::move(refusal);
    }
    const auto snippet = readSnippet(handlerText);
    if (!snippet) {
        return Refusal{QStringLiteral("The clipboard holds no error handler text. Make one with Add-Ins, "
                                      "Trapwise first; nothing was inserted.")};
    }
    // The handler's last statement must leave this kind of procedure, or control would run on from
    // the handler to the End statement.
    if (!exitLeaves(snippet->exit.toStdString(), p.kind)) {
        return Refusal{QStringLiteral("The handler ends in %1, which does not leave the %2; choose %3 in Trapwise, "
                                      "nothing was inserted.")
                           .arg(snippet->exit, kindAndName(p), text(exitStatementOf(p.kind)))};
    }
    return placeHandler(lines, p, *snippet);
}

namespace {

// The module is read from a view of text, which is why the caller owns that buffer and keeps it as
// long as the module. Joining with a single line feed makes the reader's line numbers agree with
// the indexes of the list.
Module readLines(const QStringList& lines, QByteArray& text) {
    text = lines.join(QLatin1Char('\n')).toUtf8();
    return readModule(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

} // namespace

HandlerPlan planHandlerInsertion(const QStringList& lines, int caretLine, const QString& handlerText) {
    QByteArray text;
    const Module module = readLines(lines, text);
    const Procedure* p = procedureAtLine(module, caretLine);
    if (p == nullptr) {
        return Refusal{QStringLiteral("The caret is in no procedure. Put it inside the Sub, Function or Property "
                                      "that is to get the error handler.")};
    }
    return planHandler(lines, *p, handlerText);
}

// The pointer returned refers to a procedure of the given module, so the module must outlive it.
// With an empty kind, ofKind stays null and the caret decides.
std::variant<const Procedure*, Refusal> procedureNamed(const Module& module, const QString& procedure, int caretLine,
                                                       const QString& kind) {
    const auto named = [&](const Procedure& p) {
        return QString::fromUtf8(p.name.data(), static_cast<qsizetype>(p.name.size()))
                   .compare(procedure, Qt::CaseInsensitive) == 0;
    };
    const Procedure* atCaret = procedureAtLine(module, caretLine);
    const Procedure* first = nullptr;
    const Procedure* ofKind = nullptr;
    for (const Procedure& p : module.procedures) {
        if (named(p)) {
            first = first != nullptr ? first : &p;
            if (ofKind == nullptr && !kind.isEmpty() &&
                QString::fromLatin1(keywordOf(p.kind).data(), static_cast<qsizetype>(keywordOf(p.kind).size()))
                        .compare(kind, Qt::CaseInsensitive) == 0) {
                ofKind = &p;
            }
        }
    }
    if (first != nullptr) {
        // Example: a Property Get Size stands before its Property Let. The kind "Property Let"
        // picks the Let wherever the caret is; without a kind, a caret in the Let picks the Let,
        // and a caret in another procedure picks the Get.
        return ofKind != nullptr ? ofKind : atCaret != nullptr && named(*atCaret) ? atCaret : first;
    }
    return Refusal{
        atCaret == nullptr
            ? QStringLiteral("The handler is for %1, which is not in this file; nothing was inserted.").arg(procedure)
            : QStringLiteral("The handler is for %1, which is not in this file, and the caret is in %2; nothing "
                             "was inserted.")
                  .arg(procedure, QString::fromUtf8(atCaret->name.data(), qsizetype(atCaret->name.size())))};
}

HandlerPlan planHandlerInto(const QStringList& lines, const QString& procedure, int caretLine,
                            const QString& handlerText, const QString& kind) {
    QByteArray text;
    const Module module = readLines(lines, text);
    // chosen may point into module, so both stay local to this call until the plan is made.
    const auto chosen = procedureNamed(module, procedure, caretLine, kind);
    if (const auto* refusal = std::get_if<Refusal>(&chosen)) {
        return *refusal;
    }
    return planHandler(lines, *std::get<const Procedure*>(chosen), handlerText);
}

} // namespace tw::vbsource
