/*
 * Colours one line of Visual Basic at a time, scanning it from left to right. The scan takes a
 * whole string, comment or word in one step, so a quote inside a comment or a keyword inside a
 * string is not seen on its own. Only the block state passes from one line to the next, and it
 * says that a comment continues.
 */
#include "host/VbHighlighter.h"

#include <QSet>

namespace tw::host {

namespace {

// A block whose comment runs on into the next line.
constexpr int kCommentContinues = 1;

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Built on the first call and kept for later ones. The entries are lower case, so a word must be
// lowered before it is looked up, as highlightBlock does.
const QSet<QString>& keywords() {
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* w :
             {"and",      "as",       "attribute", "boolean",    "byref",   "byte",     "byval",  "call",
              "case",     "const",    "currency",  "date",       "declare", "dim",      "do",     "double",
              "each",     "else",     "elseif",    "end",        "enum",    "erase",    "error",  "event",
              "exit",     "explicit", "false",     "for",        "friend",  "function", "get",    "global",
              "gosub",    "goto",     "if",        "implements", "in",      "integer",  "is",     "let",
              "lib",      "like",     "long",      "loop",       "me",      "mod",      "new",    "next",
              "not",      "nothing",  "object",    "on",         "option",  "optional", "or",     "paramarray",
              "preserve", "private",  "property",  "public",     "redim",   "resume",   "select", "set",
              "single",   "static",   "step",      "stop",       "string",  "sub",      "then",   "to",
              "true",     "type",     "until",     "variant",    "wend",    "while",    "with",   "withevents",
              "xor"}) {
            set.insert(QString::fromLatin1(w));
        }
        return set;
    }();
    return words;
}

// Blanks after the underscore do not matter, but one must stand before it: "' note _" continues,
// "' note_" does not, nor does a lone "_".
bool continues(const QString& text) {
    const QString t = text.trimmed();
    return t.size() >= 2 && t.endsWith(QLatin1Char('_')) && t.at(t.size() - 2).isSpace();
}

} // namespace

VbHighlighter::VbHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    keywordFormat.setForeground(QColor(0x00, 0x00, 0x80));
    commentFormat.setForeground(QColor(0x00, 0x80, 0x00));
    stringFormat.setForeground(QColor(0x80, 0x00, 0x00));
}

void VbHighlighter::highlightBlock(const QString& text) {
    const qsizetype n = text.size();
    // Colours the rest of the line and sets its state; callers return straight after, since
    // nothing behind a comment start is code.
    const auto comment = [&](qsizetype from) {
        setFormat(static_cast<int>(from), static_cast<int>(n - from), commentFormat);
        setCurrentBlockState(continues(text) ? kCommentContinues : 0);
    };
    setCurrentBlockState(0);
    // A continued comment takes the whole line, and its own ending decides whether the next line
    // is comment too.
    if (previousBlockState() == kCommentContinues) {
        comment(0);
        return;
    }
    bool statementStart = true;
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n) {
                if (text.at(j) == QLatin1Char('"')) {
                    // A doubled quote is a quote within the string: in "a""b" the scan steps from
                    // index 2 to 4 and ends the string at 5.
                    if (j + 1 < n && text.at(j + 1) == QLatin1Char('"')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const qsizetype end = j < n ? j + 1 : n;
            setFormat(static_cast<int>(i), static_cast<int>(end - i), stringFormat);
            i = end;
            statementStart = false;
        } else if (c == QLatin1Char('\'')) {
            comment(i);
            return;
        } else if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(text.at(j))) {
                ++j;
            }
            const QString word = text.mid(i, j - i).toLower();
            if (statementStart && word == QLatin1String("rem")) {
                comment(i);
                return;
            }
            if (keywords().contains(word)) {
                setFormat(static_cast<int>(i), static_cast<int>(j - i), keywordFormat);
            }
            i = j;
            statementStart = false;
        } else {
            // A colon separates statements, so in x = 1: Rem note the Rem starts a comment. Blanks
            // leave the flag as it is.
            if (c == QLatin1Char(':')) {
                statementStart = true;
            }
            ++i;
        }
    }
}

} // namespace tw::host
