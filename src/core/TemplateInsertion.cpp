/*
 * Works out the edits that put a template's error handler into one Visual Basic procedure, without
 * changing the lines it is given. planTemplateHandlerInto reads the lines as a module, picks the
 * procedure, checks that the handler's exit statement suits it and then calls planTemplateHandler.
 * That one measures the indent of the body, expands the template and returns a head edit and a
 * tail edit. Failures on the way come back as refusals, so a caller of planTemplateHandlerInto has
 * one result to examine.
 */
#include "core/TemplateInsertion.h"

#include "platform/Failure.h"
#include "vbsource/CodeIndent.h"
#include "vbsource/Windows1252.h"

namespace tw {

namespace {

using vbsource::codeOf;
using vbsource::leadingBlanks;

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

/// Where a line's statement begins: after its blanks, and after a line number and the blanks that
/// follow it, which count as spaces so that the handler lines up with the statements.
QString statementIndent(const QString& line) {
    const QString blanks = leadingBlanks(line);
    qsizetype i = blanks.size();
    const qsizetype digits = i;
    while (i < line.size() && line.at(i).isDigit() && line.at(i).unicode() < 128) {
        ++i;
    }
    // Digits that end the line or run straight into other text are not taken as a line number, so
    // only the leading blanks count.
    if (i == digits || i == line.size() || !isBlank(line.at(i))) {
        return blanks;
    }
    // For "10  x = 1" the two digits become two spaces and the two blanks after them are copied,
    // so the indent is four columns. A tab after the number is kept as a tab.
    QString indent = blanks + QString(i - digits, QLatin1Char(' '));
    while (i < line.size() && isBlank(line.at(i))) {
        indent += line.at(i);
        ++i;
    }
    return indent;
}

/// The code without a line number before it.
QString statementOf(const QString& line) {
    const QString code = codeOf(line);
    qsizetype i = 0;
    while (i < code.size() && code.at(i).isDigit() && code.at(i).unicode() < 128) {
        ++i;
    }
    // "20 Exit Sub" gives "Exit Sub", while a line holding just "20" stays "20".
    return i > 0 && i < code.size() && isBlank(code.at(i)) ? code.mid(i).trimmed() : code;
}

} // namespace

std::vector<vbsource::TextEdit> planTemplateHandler(const QStringList& lines, const vbsource::Procedure& p,
                                                    const HandlerTemplate& handler, const HandlerFacts& facts) {
    if (p.endShared) {
        throw Failure(QStringLiteral("%1 has a statement before End on its End line; split the line before a "
                                     "template's handler goes into it.")
                          .arg(vbsource::decodeWindows1252(p.name)));
    }
    const QString outer = leadingBlanks(lines.at(p.headerLine));
    QString body = outer + QStringLiteral("    ");
    QString lastCode;
    for (int i = p.bodyAfterLine + 1; i < p.endLine; ++i) {
        const QString code = codeOf(lines.at(i));
        if (code.isEmpty()) {
            continue;
        }
        // An empty lastCode marks the first line with code, which alone sets the indent; later
        // lines only replace lastCode.
        if (lastCode.isEmpty()) {
            body = statementIndent(lines.at(i));
        }
        lastCode = statementOf(lines.at(i));
    }
    HandlerLines expanded = handler.expand(facts, body, outer);
    vbsource::TextEdit head{p.bodyAfterLine + 1, {}, std::move(expanded.head)};
    vbsource::TextEdit tail{p.endLine, {}, {}};
    const std::string_view exitText = vbsource::exitStatementOf(p.kind);
    const QString exit = QString::fromLatin1(exitText.data(), static_cast<qsizetype>(exitText.size()));
    QString firstOfTail;
    // Stops at the first tail line that has code; firstOfTail stays empty when there is none.
    for (const QString& line : expanded.tail) {
        firstOfTail = codeOf(line);
        if (!firstOfTail.isEmpty()) {
            break;
        }
    }
    // With a body ending in "20 exit sub", lastCode is "exit sub" and matches "Exit Sub", so no
    // second exit statement is added.
    if (lastCode.compare(exit, Qt::CaseInsensitive) != 0 && firstOfTail.compare(exit, Qt::CaseInsensitive) != 0) {
        tail.newLines << body + exit;
    }
    tail.newLines << expanded.tail;
    return {std::move(head), std::move(tail)};
}

vbsource::HandlerPlan planTemplateHandlerInto(const QStringList& lines, const QString& procedure, int caretLine,
                                              const QString& kind, const HandlerTemplate& handler, HandlerFacts facts) {
    // Joined by bare line feeds so that the line indexes in the module are also indexes into
    // lines.
    const QByteArray text = lines.join(QLatin1Char('\n')).toUtf8();
    const vbsource::Module module =
        vbsource::readModule(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    // On success chosen holds a pointer to a procedure, so module has to stay alive while p is
    // used.
    const auto chosen = vbsource::procedureNamed(module, procedure, caretLine, kind);
    if (const auto* refusal = std::get_if<vbsource::Refusal>(&chosen)) {
        return *refusal;
    }
    const vbsource::Procedure& p = *std::get<const vbsource::Procedure*>(chosen);
    if (auto refusal = vbsource::procedureRefusal(lines, p)) {
        return *std::move(refusal);
    }
    const auto fromUtf8 = [](std::string_view s) {
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    };
    if (!vbsource::exitLeaves(facts.exit.toStdString(), p.kind)) {
        return vbsource::Refusal{
            QStringLiteral("The handler ends in %1, which does not leave the %2 %3; choose %4 in Trapwise, nothing "
                           "was inserted.")
                .arg(facts.exit, fromUtf8(vbsource::keywordOf(p.kind)), fromUtf8(p.name),
                     fromUtf8(vbsource::exitStatementOf(p.kind)))};
    }
    // facts is this function's own copy, so the caller's module name is left as it was.
    facts.module = fromUtf8(module.name);
    try {
        return planTemplateHandler(lines, p, handler, facts);
    } catch (const Failure& f) {
        return vbsource::Refusal{f.text()};
    }
}

} // namespace tw
