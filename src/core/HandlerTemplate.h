#pragma once

#include "vbsource/ModuleReader.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <variant>
#include <vector>

namespace tw {

/// Why a template is refused, and where: line and column count from 1, a column in characters.
struct TemplateProblem {
    int line = 0;
    int column = 0;
    QString message;

    /// "line L, column C: message".
    QString text() const;
};

/// What the tokens of a template stand for in one handler.
struct HandlerFacts {
    std::int64_t number = 0;
    QString procedure;
    /// The module's VB_Name.
    QString module;
    QString project;
    /// Sub, Function or Property.
    QString kind;
    /// The statement the handler leaves by: the one that leaves the kind, or Resume Next.
    QString exit;
    QString message;
    QString title;
    std::int64_t style = 0;
};

/// The facts of a procedure that gets a new number, as the window fills a new handler: the number's
/// message, the project as the title, style 0, and the exit statement that leaves its kind.
HandlerFacts procedureFacts(vbsource::ProcedureKind kind, const QString& procedure, const QString& module,
                            const QString& project, std::int64_t number);

/// A handler's lines: those that go right after the procedure's header, and those that go right
/// before its End line.
struct HandlerLines {
    QStringList head;
    QStringList tail;
};

/// A handler written as text with tokens ({Number}, {Label}, {Procedure}, {Module}, {Project},
/// {Kind}, {Exit}, {Message}, {Title}, {Style}) and a line holding only {Body}, which divides what
/// follows the header from what precedes the End line.
class HandlerTemplate {
public:
    /// Reads a template (lines ending in CRLF, LF or CR; one line end after the last line is not a
    /// line of its own). Refuses, at the first fault: a character that has no byte in Windows-1252
    /// or is a control character other than TAB, an unknown token, {Body} missing, repeated or not
    /// alone on its line, no "On Error GoTo {Label}" above it or no "{Label}:" below it, a string
    /// not closed on its line, and {Message}, {Title} or {Project} outside a string or comment,
    /// where their text would be read as code.
    static std::variant<HandlerTemplate, TemplateProblem> parse(const QString& text);

    /// The handler the window builds for a new number, written as a template.
    static const QString& defaultText();

    /// The text it was read from.
    const QString& text() const { return m_text; }

    /// The handler's lines for the facts. Every line that is not empty stands at bodyIndent followed by
    /// the template line's own leading blanks; a line holding only a label stands at outerIndent,
    /// the procedure's own level, as the development environment puts labels. Inside a string a
    /// token's quotation marks are doubled, so the literal keeps its end. Fails with Failure when a
    /// name or text of the facts holds a control character.
    HandlerLines expand(const HandlerFacts& facts, const QString& bodyIndent = {},
                        const QString& outerIndent = {}) const;

    /// The handler as one text to paste, lines separated by CR alone: the head, an empty line where
    /// the body goes, the tail; nothing after the last line. Fails as expand().
    QString pasteText(const HandlerFacts& facts) const;

    enum class Token { Number, Label, Procedure, Module, Project, Kind, Exit, Message, Title, Style };
    struct Piece {
        QString literal;
        bool isToken = false;
        Token token = Token::Number;
        bool inString = false;
    };
    struct Line {
        std::vector<Piece> pieces;
        bool isLabel = false;
    };

private:
    QString m_text;
    std::vector<Line> m_head;
    std::vector<Line> m_tail;
};

} // namespace tw
