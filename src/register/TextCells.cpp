/*
 * Makes text fit for a terminal, a fixed-width column, TSV, CSV, JSON, HTML or Markdown. The
 * append functions add to the caller's string and leave what is already there. Those for file
 * formats first pass the text through validUtf8 and then replace single bytes by an Escapes table
 * built once per format. Replacing byte by byte does not break a character, because the escaped
 * bytes are all ASCII and a longer UTF-8 sequence has no byte below 0x80.
 */
#include "register/TextCells.h"

#include "platform/Utf8.h"
#include "store/NameRules.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace tw::reg {

namespace {

// Lets appendPrintable skip the detour through QString for common text. A backslash does not count
// as plain, so text holding one takes the slower way through printable.
bool isPlainAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7f && c != '\\';
    });
}

/// Whether any of the (few) bytes of set occurs in text; one pass, unlike find_first_of.
bool containsAny(std::string_view text, std::string_view set) {
    bool in[256] = {};
    for (const char c : set) {
        in[static_cast<unsigned char>(c)] = true;
    }
    return std::any_of(text.begin(), text.end(), [&](char c) { return in[static_cast<unsigned char>(c)]; });
}

// Continuation bytes have the form 10xxxxxx: 0xA6 masked gives 0x80, while the leading byte 0xE2
// gives 0xC0. Counting the bytes that are not of this form counts characters.
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/// What each byte is written as; a byte with no entry is copied as it is.
class Escapes {
public:
    Escapes(std::initializer_list<std::pair<char, const char*>> escapes) {
        for (const auto& [c, with] : escapes) {
            set(c, with);
        }
    }

    // An empty string marks a byte without an entry, so a byte cannot be mapped to nothing.
    void set(char c, std::string with) { with_[static_cast<unsigned char>(c)] = std::move(with); }
    bool has(char c) const { return !with_[static_cast<unsigned char>(c)].empty(); }

    /// text with its escapes; the runs between them are copied whole.
    void append(std::string& out, std::string_view text) const {
        // from is where the run not yet copied starts. With the TSV table, a tab at index 1 of
        // three bytes copies byte 0, writes the escape and sets from to 2; the last append then
        // adds byte 2.
        std::size_t from = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::string& with = with_[static_cast<unsigned char>(text[i])];
            if (!with.empty()) {
                out.append(text.substr(from, i - from));
                out.append(with);
                from = i + 1;
            }
        }
        // When the text ends in an escaped byte, from equals its size, and substr gives an empty
        // piece there instead of throwing.
        out.append(text.substr(from));
    }

private:
    std::array<std::string, 256> with_;
};

} // namespace

// Valid text comes back as the same view without a copy. Otherwise the result points into scratch,
// so scratch must live, unchanged, as long as the result is used.
std::string_view validUtf8(std::string_view text, std::string& scratch) {
    std::size_t bad = utf8FirstInvalid(text);
    if (bad == text.size()) {
        return text;
    }
    scratch.assign(text.substr(0, bad));
    for (std::size_t i = bad; i < text.size();) {
        const std::size_t length = utf8SequenceAt(text, i);
        // Length 0 means that no valid sequence starts here. One byte is then replaced and the
        // search goes on at the next, so two stray bytes 0xFF 0xFE give two replacement characters
        // and the valid text after them is kept.
        if (length == 0) {
            scratch.append("\uFFFD");
            ++i;
        } else {
            scratch.append(text.substr(i, length));
            i += length;
        }
    }
    return scratch;
}

QString printable(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A low surrogate right after a high one is half of an ordinary character and must not be
        // taken for a raw byte. Only a lone one from U+DC80 to U+DCFF stands for a byte: U+DCE9
        // less 0xDC00 is 0xE9, shown as \xe9.
        const bool strayLow = c.isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate());
        if (strayLow && c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF) {
            // A byte of a file name that is no UTF-8, as pathFromBytes keeps it.
            shown += QStringLiteral("\\x%1").arg(c.unicode() - 0xDC00, 2, 16, QLatin1Char('0'));
        } else {
            // Format characters are marked for escaping along with control characters, since one
            // such as U+202E is itself invisible but turns round the order in which the text after
            // it is displayed.
            appendEscapedChar(shown, c, c.category() == QChar::Other_Control || c.category() == QChar::Other_Format);
        }
    }
    return shown;
}

void appendPrintable(std::string& out, std::string_view utf8) {
    if (isPlainAscii(utf8)) {
        out.append(utf8);
        return;
    }
    const QByteArray shown = printable(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))).toUtf8();
    out.append(shown.constData(), static_cast<std::size_t>(shown.size()));
}

// Width is counted in code points, not in screen columns, so a combining mark or a double-width
// character counts as one. For a shortened text to come out at the full width, width must be at
// least 1.
void appendFitted(std::string& out, std::string_view text, int width, bool rightAligned) {
    int characters = 0;
    std::size_t cut = text.size(); // where the last character that fits beside an ellipsis ends
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuation(text[i])) {
            continue;
        }
        // For "abcdefg" and width 5, the count is 4 at "e", so cut is 4 and the result is "abcd"
        // with the ellipsis, five characters in all. "abcde" sets cut too but is not longer than
        // 5, so it stays whole.
        if (characters == width - 1) {
            cut = i;
        }
        ++characters;
    }
    if (characters > width) {
        out.append(text.substr(0, cut));
        out.append("\u2026");
        return;
    }
    // Longer text has returned above, so the difference is not negative when it is cast to an
    // unsigned size.
    const std::string padding(static_cast<std::size_t>(width - characters), ' ');
    if (rightAligned) {
        out.append(padding);
        out.append(text);
    } else {
        out.append(text);
        out.append(padding);
    }
}

void appendTsv(std::string& out, std::string_view utf8) {
    std::string scratch;
    utf8 = validUtf8(utf8, scratch);
    // The backslash is escaped too, so that a reader can tell a tab, written as one backslash and
    // t, from a backslash followed by t in the text, written as two backslashes and t.
    static const Escapes kTsv{{'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\\', "\\\\"}};
    kTsv.append(out, utf8);
}

void appendCsv(std::string& out, std::string_view utf8) {
    std::string scratch;
    utf8 = validUtf8(utf8, scratch);
    // Only a comma, a quote or a line break forces quoting. Inside the quotes a quote is doubled,
    // so a"b is written as "a""b".
    if (!containsAny(utf8, ",\"\r\n")) {
        out.append(utf8);
        return;
    }
    static const Escapes kQuoted{{'"', "\"\""}};
    out.push_back('"');
    kQuoted.append(out, utf8);
    out.push_back('"');
}

void appendCsvNeutralised(std::string& out, std::string_view utf8) {
    static constexpr std::string_view kFormulaStarts = "=+-@\t\r";
    // Spreadsheets take a cell that begins with such a character for a formula, and an apostrophe
    // in front makes it text. It is added before appendCsv so that it lands inside any quotes:
    // =A1,B1 becomes "'=A1,B1". A negative number such as -5 gets it as well.
    if (!utf8.empty() && kFormulaStarts.find(utf8.front()) != std::string_view::npos) {
        std::string neutralised = "'";
        neutralised.append(utf8);
        appendCsv(out, neutralised);
        return;
    }
    appendCsv(out, utf8);
}

void appendJson(std::string& out, std::string_view utf8) {
    std::string scratch;
    utf8 = validUtf8(utf8, scratch);
    static const Escapes kJson = [] {
        static const char kHex[] = "0123456789abcdef";
        Escapes escapes{{'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};
        for (int u = 0; u < 0x80; ++u) {
            const char c = static_cast<char>(u);
            if ((u < 0x20 || u == 0x7f) && !escapes.has(c)) {
                escapes.set(c, std::string("\\u00") + kHex[u >> 4] + kHex[u & 0xf]);
            }
        }
        return escapes;
    }();
    out.push_back('"');
    kJson.append(out, utf8);
    out.push_back('"');
}

void appendHtml(std::string& out, std::string_view utf8) {
    std::string scratch;
    utf8 = validUtf8(utf8, scratch);
    // Both kinds of quote are escaped, so the result fits in an attribute value as well as between
    // tags. The text is gone through once, so the ampersand of an escape just written is not
    // escaped again.
    static const Escapes kHtml{{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}};
    kHtml.append(out, utf8);
}

void appendMarkdown(std::string& out, std::string_view utf8) {
    std::string scratch;
    utf8 = validUtf8(utf8, scratch);
    // A bare | would end the table cell and a line break the row, which is why breaks become <br>.
    static const Escapes kMarkdown{{'|', "\\|"},  {'\\', "\\\\"}, {'`', "\\`"},   {'*', "\\*"},
                                   {'_', "\\_"},  {'[', "\\["},   {']', "\\]"},   {'&', "&amp;"},
                                   {'<', "&lt;"}, {'>', "&gt;"},  {'\r', "<br>"}, {'\n', "<br>"}};
    // A CR LF pair is one line break: the pieces between pairs are escaped, a lone CR or LF included.
    static constexpr std::string_view kCrLf = "\r\n";
    for (std::size_t from = 0;;) {
        const std::size_t pair = utf8.find(kCrLf, from);
        // Without a further pair, pair - from is larger than what is left, and substr cuts it to
        // the rest of the text. "a", CR, LF, "b" thus gives a<br>b with a single break.
        kMarkdown.append(out, utf8.substr(from, pair - from));
        if (pair == std::string_view::npos) {
            return;
        }
        out.append("<br>");
        from = pair + kCrLf.size();
    }
}

} // namespace tw::reg
