/*
 * Reads a handler template, checks it, and fills it in for one procedure. HandlerTemplate::parse
 * cuts each line into literal pieces and tokens, sorts the lines into those above and below
 * {Body}, and returns the first problem with its line and column. expand then replaces the tokens
 * with the values in HandlerFacts and sets the indentation, and pasteText joins the result into
 * one text. Template text is checked once in parse, while the values filled in are checked at each
 * expansion.
 */
#include "core/HandlerTemplate.h"

#include "platform/Failure.h"
#include "platform/Variant.h"
#include "vbsource/CodeIndent.h"
#include "vbsource/Windows1252.h"

#include <QRegularExpression>

#include <array>
#include <optional>
#include <utility>

namespace tw {

namespace {

using Token = HandlerTemplate::Token;
using vbsource::codeOf;
using Piece = HandlerTemplate::Piece;
using Line = HandlerTemplate::Line;

struct TokenName {
    Token token;
    const char* name;
};

// Names are compared with their case, so {label} is an unknown token. The same table feeds the
// list in the error message, in this order. {Body} is not in it because it divides the template
// and has no value.
constexpr std::array<TokenName, 10> kTokens{{
    {Token::Number, "Number"},
    {Token::Label, "Label"},
    {Token::Procedure, "Procedure"},
    {Token::Module, "Module"},
    {Token::Project, "Project"},
    {Token::Kind, "Kind"},
    {Token::Exit, "Exit"},
    {Token::Message, "Message"},
    {Token::Title, "Title"},
    {Token::Style, "Style"},
}};

const QString kBody = QStringLiteral("{Body}");

QString tokenList() {
    QStringList names;
    for (const TokenName& t : kTokens) {
        names << QLatin1Char('{') + QLatin1String(t.name) + QLatin1Char('}');
    }
    return names.join(QStringLiteral(", "));
}

std::optional<Token> tokenNamed(QStringView name) {
    for (const TokenName& t : kTokens) {
        if (name == QLatin1String(t.name)) {
            return t.token;
        }
    }
    return std::nullopt;
}

// Free texts: a quotation mark or a word in them would change the code around them.
bool isText(Token t) {
    return t == Token::Message || t == Token::Title || t == Token::Project;
}

QStringList splitLines(const QString& text) {
    QString normalised = text;
    // CR LF must be replaced before the lone CR, or each CR LF would turn into two line breaks and
    // shift the line numbers in problems.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalised.split(QLatin1Char('\n'));
    // Drops just the empty entry after a final line break: "a\nb\n" gives two lines, and "a\n\n"
    // keeps its blank one. An empty text stays a single empty line.
    if (lines.size() > 1 && lines.back().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// A tab is accepted because template lines may be indented with it.
bool isControl(QChar c) {
    return c != QLatin1Char('\t') && c.category() == QChar::Other_Control;
}

// Four hexadecimal digits with leading zeros, so character 11 is written U+000B.
QString codePoint(QChar c) {
    return QStringLiteral("U+") + QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

/// The line cut into literal text and tokens, each marked with whether it stands inside a string.
std::variant<Line, TemplateProblem> readLine(const QString& line, int number) {
    Line result;
    // At each character the scan is in code, in a string or in a comment. A quotation mark in a
    // comment and an apostrophe in a string are plain text, and a comment lasts to the end of the
    // line.
    bool inString = false;
    bool inComment = false;
    int stringStart = 0;
    QString literal;
    // Ends the current literal piece and marks it with the value inString has at that moment, so
    // it has to be called before the flag changes. Token::Number is a mere filler here; the token
    // of a literal piece is not read.
    const auto flush = [&] {
        if (!literal.isEmpty()) {
            result.pieces.push_back({literal, false, Token::Number, inString});
            literal.clear();
        }
    };
    const QString trimmed = line.trimmed();
    // The space in the test keeps a word such as Remove from being taken for a comment; a bare Rem
    // is matched separately.
    if (trimmed.startsWith(QLatin1String("Rem "), Qt::CaseInsensitive) ||
        trimmed.compare(QLatin1String("Rem"), Qt::CaseInsensitive) == 0) {
        inComment = true;
    }
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (!inComment && c == QLatin1Char('"')) {
            flush();
            // In "a""b" the second mark is followed by another, so the pair is kept as text, the
            // index skips one character, and the string ends at the last mark.
            if (inString && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                // A doubled quotation mark stays inside the string.
                literal += QStringLiteral("\"\"");
                ++i;
                continue;
            }
            literal += c;
            if (!inString) {
                // Remembered, counted from 1, for the problem reported when the string is never
                // closed.
                stringStart = static_cast<int>(i) + 1;
                inString = true;
                // Flushing after the flag is set on opening, and before it is cleared on closing,
                // counts both quotation marks as part of the string.
                flush();
            } else {
                flush();
                inString = false;
            }
            continue;
        }
        if (!inString && !inComment && c == QLatin1Char('\'')) {
            // The apostrophe itself still falls through to the literal text. Tokens behind it are
            // replaced as they are elsewhere.
            inComment = true;
        }
        if (c == QLatin1Char('{')) {
            // Looks for ASCII letters up to a closing brace. In On Error GoTo {Label} the brace is
            // at index 14, end stops at 20, the name is the 5 characters from 15, and the scan
            // goes on after index 20. Anything else, such as {} or {a1}, stays literal text.
            qsizetype end = i + 1;
            while (end < line.size() && line.at(end).isLetter() && line.at(end).unicode() < 128) {
                ++end;
            }
            if (end < line.size() && end > i + 1 && line.at(end) == QLatin1Char('}')) {
                const QStringView name = QStringView(line).mid(i + 1, end - i - 1);
                const int column = static_cast<int>(i) + 1;
                // parse takes out a line holding nothing but {Body} before it calls this function,
                // so here other text stands beside it.
                if (name == QLatin1String("Body")) {
                    return TemplateProblem{number, column, QStringLiteral("{Body} must stand alone on its line")};
                }
                const auto token = tokenNamed(name);
                if (!token) {
                    return TemplateProblem{number, column,
                                           QStringLiteral("unknown token {%1}; the tokens are %2 and {Body}")
                                               .arg(name.toString(), tokenList())};
                }
                // In a comment free text is accepted, since nothing there is read as code.
                if (isText(*token) && !inString && !inComment) {
                    return TemplateProblem{
                        number, column,
                        QStringLiteral("{%1} stands outside a string, where its text would be read as code; put it "
                                       "between quotation marks")
                            .arg(name.toString())};
                }
                flush();
                // The string flag travels with the token, because it decides at expansion whether
                // quotation marks in the value are doubled.
                result.pieces.push_back({QString(), true, *token, inString});
                i = end;
                continue;
            }
        }
        literal += c;
    }
    // A string literal cannot run on to the next line, so one still open at the end of the line is
    // an error, reported where it began.
    if (inString) {
        return TemplateProblem{number, stringStart, QStringLiteral("the string that begins here is not closed")};
    }
    flush();
    // Matches when the whole trimmed line is a name and a colon, like {Label}: or done:, with
    // nothing after it. Such lines are placed at the outer indentation by expandLines.
    static const QRegularExpression label(QStringLiteral("^(?:\\{Label\\}|[A-Za-z][A-Za-z0-9_]*):$"));
    result.isLabel = label.match(trimmed).hasMatch();
    return result;
}

// Stricter than isControl: a tab is refused as well. The message shows a question mark in place of
// the character and names its code point, so the control character is not passed on to the user.
void requireNoControl(const QString& value, const char* what) {
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control) {
            throw Failure(QStringLiteral("The %1 \"%2\" holds a control character (%3); no handler is made for it.")
                              .arg(QLatin1String(what), QString(value).replace(c, QStringLiteral("?")), codePoint(c)));
        }
    }
}

QString valueOf(Token t, const HandlerFacts& f) {
    switch (t) {
    case Token::Number:
        return decimalText(f.number);
    case Token::Label:
        // The label is derived from the number, so number 32700 gives err_32700, and the GoTo and
        // the label line agree because both take it from here.
        return QStringLiteral("err_") + decimalText(f.number);
    case Token::Procedure:
        return f.procedure;
    case Token::Module:
        return f.module;
    case Token::Project:
        return f.project;
    case Token::Kind:
        return f.kind;
    case Token::Exit:
        return f.exit;
    case Token::Message:
        return f.message;
    case Token::Title:
        return f.title;
    case Token::Style:
        return decimalText(f.style);
    }
    return {};
}

QStringList expandLines(const std::vector<Line>& lines, const HandlerFacts& facts, const QString& bodyIndent,
                        const QString& outerIndent) {
    QStringList out;
    for (const Line& line : lines) {
        QString text;
        for (const Piece& p : line.pieces) {
            if (!p.isToken) {
                text += p.literal;
                continue;
            }
            QString value = valueOf(p.token, facts);
            // Doubling keeps a quotation mark in the value from ending the string around it;
            // outside a string the value goes in unchanged.
            if (p.inString) {
                value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            }
            text += value;
        }
        // Tested after the tokens are filled in, so a line holding just {Module} also comes out
        // empty when there is no module name, without stray indentation.
        if (text.trimmed().isEmpty()) {
            out << QString();
        } else if (line.isLabel) {
            // A label loses the template's own indentation, whereas the other lines keep theirs
            // after bodyIndent: a line that starts with a tab ends up one tab deeper than the
            // body.
            out << outerIndent + text.trimmed();
        } else {
            out << bodyIndent + text;
        }
    }
    return out;
}

} // namespace

QString TemplateProblem::text() const {
    return QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(message);
}

HandlerFacts procedureFacts(vbsource::ProcedureKind kind, const QString& procedure, const QString& module,
                            const QString& project, std::int64_t number) {
    HandlerFacts f;
    f.number = number;
    f.procedure = procedure;
    f.module = module;
    f.project = project;
    switch (kind) {
    case vbsource::ProcedureKind::Sub:
        f.kind = QStringLiteral("Sub");
        break;
    case vbsource::ProcedureKind::Function:
        f.kind = QStringLiteral("Function");
        break;
    // Kinds other than Sub and Function share the word Property; which accessor it is does not
    // show in {Kind}.
    default:
        f.kind = QStringLiteral("Property");
        break;
    }
    const std::string_view exit = vbsource::exitStatementOf(kind);
    f.exit = QString::fromLatin1(exit.data(), static_cast<qsizetype>(exit.size()));
    // The space at the end separates the number from whatever the template joins on, as in "Refer
    // to Error number 32700 " & Error$.
    f.message = QStringLiteral("Refer to Error number ") + decimalText(number) + QLatin1Char(' ');
    f.title = project;
    f.style = 0;
    return f;
}

std::variant<HandlerTemplate, TemplateProblem> HandlerTemplate::parse(const QString& text) {
    HandlerTemplate t;
    t.m_text = text;
    const QStringList lines = splitLines(text);
    // Lines count from 1, so 0 means that no {Body} has been met. The same variable sends each
    // line to the head or to the tail.
    int bodyLine = 0;
    bool statementAbove = false;
    bool labelBelow = false;
    // Ignoring case loosens the keywords alone: readLine runs first and has already refused
    // {label} as an unknown token.
    static const QRegularExpression statement(QStringLiteral("^On\\s+Error\\s+GoTo\\s+\\{Label\\}$"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (int n = 1; n <= lines.size(); ++n) {
        const QString& line = lines.at(n - 1);
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            const int column = static_cast<int>(i) + 1;
            if (isControl(c)) {
                return TemplateProblem{
                    n, column, QStringLiteral("a control character (%1) cannot stand in a module").arg(codePoint(c))};
            }
            // Tested one character at a time so that the problem can name the exact column.
            if (!vbsource::encodeWindows1252(QStringView(&c, 1))) {
                return TemplateProblem{n, column,
                                       QStringLiteral("'%1' has no byte in Windows-1252, the code page of the "
                                                      "modules a handler goes into")
                                           .arg(c)};
            }
        }
        if (line.trimmed() == kBody) {
            if (bodyLine != 0) {
                return TemplateProblem{n, static_cast<int>(line.indexOf(kBody)) + 1,
                                       QStringLiteral("a second {Body}; a template has one, between the lines that "
                                                      "follow the header and those that precede the End line")};
            }
            // The {Body} line is not stored; its place is the boundary between m_head and m_tail.
            bodyLine = n;
            continue;
        }
        auto read = readLine(line, n);
        if (auto* problem = std::get_if<TemplateProblem>(&read)) {
            return std::move(*problem);
        }
        Line parsed = std::get<Line>(std::move(read));
        if (bodyLine == 0) {
            // One matching line is enough. The statement counts above {Body} and the label below
            // it, so a template with the two the wrong way round is refused.
            statementAbove = statementAbove || statement.match(codeOf(line)).hasMatch();
            t.m_head.push_back(std::move(parsed));
        } else {
            labelBelow = labelBelow || codeOf(line) == QLatin1String("{Label}:");
            t.m_tail.push_back(std::move(parsed));
        }
    }
    // This has to come before the next two checks, which report their problem at the {Body} line
    // because a missing line has no place of its own.
    if (bodyLine == 0) {
        return TemplateProblem{1, 1,
                               QStringLiteral("there is no {Body} line, which divides the lines that follow the "
                                              "header from those that precede the End line")};
    }
    if (!statementAbove) {
        return TemplateProblem{bodyLine, 1,
                               QStringLiteral("no \"On Error GoTo {Label}\" stands above {Body}; without it the "
                                              "handler is never reached, and its number is not found")};
    }
    if (!labelBelow) {
        return TemplateProblem{bodyLine, 1,
                               QStringLiteral("no \"{Label}:\" line stands below {Body}; the On Error GoTo needs its "
                                              "label")};
    }
    return t;
}

const QString& HandlerTemplate::defaultText() {
    // Meets the rules of parse. For a Sub numbered 32700 in project Demo its message line becomes
    // MsgBox "Refer to Error number 32700 " & Error$ , 0,"Demo" and its last line Exit Sub.
    static const QString text = QStringLiteral("On Error GoTo {Label}\n"
                                               "{Body}\n"
                                               "{Label}:\n"
                                               "\tMsgBox \"{Message}\" & Error$ , {Style},\"{Title}\"\n"
                                               "{Exit}\n");
    return text;
}

HandlerLines HandlerTemplate::expand(const HandlerFacts& facts, const QString& bodyIndent,
                                     const QString& outerIndent) const {
    // A line break in a value would start a new line of code in the module, so the names and free
    // texts are checked before any line is built. The number and style expand to digits, and
    // procedureFacts takes kind and exit from fixed words.
    requireNoControl(facts.procedure, "procedure name");
    requireNoControl(facts.module, "module name");
    requireNoControl(facts.project, "project name");
    requireNoControl(facts.message, "message");
    requireNoControl(facts.title, "title");
    return {expandLines(m_head, facts, bodyIndent, outerIndent), expandLines(m_tail, facts, bodyIndent, outerIndent)};
}

QString HandlerTemplate::pasteText(const HandlerFacts& facts) const {
    const HandlerLines lines = expand(facts);
    const QChar cr(13);
    // Lines are separated by CR alone, with none after the last. The two CRs leave an empty line
    // where the procedure's body belongs, as BuildHandlerSnippet does, so the default template
    // also gives five lines.
    return lines.head.join(cr) + cr + cr + lines.tail.join(cr);
}

} // namespace tw
