#include "vbsource/HandlerInsertion.h"

#include "vbsource/ModuleReader.h"

#include <QRegularExpression>

#include <optional>

namespace tw::vbsource {

namespace {

QString leadingSpace(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && (line.at(i) == QLatin1Char(' ') || line.at(i) == QLatin1Char('\t'))) {
        ++i;
    }
    return line.left(i);
}

/// The code of a line without its comment; enough to recognise a lone exit statement.
QString codeOf(const QString& line) {
    const qsizetype quote = line.indexOf(QLatin1Char('\''));
    return (quote < 0 ? line : line.left(quote)).trimmed();
}

struct Snippet {
    QString statement;
    QStringList rest;
};

/// The handler text: "On Error GoTo err_N" first, a label "err_N:" of the same N further down.
std::optional<Snippet> readSnippet(const QString& text) {
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalised.split(QLatin1Char('\n'));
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
    Snippet s{lines.front().trimmed(), {}};
    lines.removeFirst();
    s.rest = lines;
    return s;
}

} // namespace

std::variant<HandlerInsertion, Refusal> planHandlerInsertion(const QStringList& lines, int caretLine,
                                                             const QString& handlerText) {
    const QByteArray text = lines.join(QLatin1Char('\n')).toUtf8();
    const vbsource::Module module = vbsource::readModule(std::string_view(text.constData(), text.size()));
    const vbsource::Procedure* p = vbsource::procedureAtLine(module, caretLine);
    if (p == nullptr) {
        return Refusal{QStringLiteral("The caret is in no procedure. Put it inside the Sub, Function or Property "
                                      "that is to get the error handler.")};
    }
    const QString name = QString::fromUtf8(p->name.data(), static_cast<qsizetype>(p->name.size()));
    if (p->endLine == p->headerLastLine) {
        return Refusal{
            QStringLiteral("%1 is written on one line; there is no room for an error handler in it.").arg(name)};
    }
    if (!p->errorGoTos.empty()) {
        return Refusal{QStringLiteral("%1 already holds an error handler (On Error GoTo err_%2); nothing was "
                                      "inserted.")
                           .arg(name)
                           .arg(p->errorGoTos.front())};
    }
    const auto snippet = readSnippet(handlerText);
    if (!snippet) {
        return Refusal{QStringLiteral("The clipboard holds no error handler text. Make one with Add-Ins, "
                                      "Trapwise first; nothing was inserted.")};
    }

    const QString outer = leadingSpace(lines.at(p->headerLine));
    QString body = outer + QStringLiteral("    ");
    QString lastCode;
    for (int i = p->headerLastLine + 1; i < p->endLine; ++i) {
        if (codeOf(lines.at(i)).isEmpty()) {
            continue;
        }
        if (lastCode.isEmpty()) {
            body = leadingSpace(lines.at(i));
        }
        lastCode = codeOf(lines.at(i));
    }

    HandlerInsertion plan;
    plan.afterLine = p->headerLastLine;
    plan.head << body + snippet->statement;
    plan.beforeLine = p->endLine;
    // The body must not run on into the handler; an exit it already ends with is enough.
    const QString exit = QString::fromLatin1(vbsource::exitStatementOf(p->kind).data(),
                                             static_cast<qsizetype>(vbsource::exitStatementOf(p->kind).size()));
    if (lastCode.compare(exit, Qt::CaseInsensitive) != 0) {
        plan.tail << body + exit;
    }
    static const QRegularExpression labelLine(QStringLiteral("^err_-?\\d+:$"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (const QString& line : snippet->rest) {
        const QString t = line.trimmed();
        if (t.isEmpty()) {
            plan.tail << QString();
        } else if (labelLine.match(t).hasMatch()) {
            // Labels stand at the procedure's own level, as the environment puts them.
            plan.tail << outer + t;
        } else {
            plan.tail << body + t;
        }
    }
    return plan;
}

} // namespace tw::vbsource
