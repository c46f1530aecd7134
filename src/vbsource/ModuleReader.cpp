#include "vbsource/ModuleReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

#if defined(__SSE2__) && !defined(TRAPWISE_PORTABLE_SCAN)
#include <emmintrin.h>
#endif

namespace tw::vbsource {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// Bytes above ASCII count as letters: identifiers may hold accented letters of the file's code page.
constexpr std::array<bool, 256> kWordChars = [] {
    std::array<bool, 256> table{};
    for (int u = 0; u < 256; ++u) {
        table[u] = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u >= 0x80;
    }
    return table;
}();

bool isWordChar(char c) {
    return kWordChars[static_cast<unsigned char>(c)];
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

/// Whether a word is the keyword, given in lower case letters only. Setting bit 5 folds the case of
/// a letter and turns no other byte into one.
bool isKeyword(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if ((static_cast<unsigned char>(word[i]) | 0x20) != static_cast<unsigned char>(keyword[i])) {
            return false;
        }
    }
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

/// Nonzero when any byte of the word is c.
constexpr std::uint64_t holdsByte(std::uint64_t word, char c) {
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x & kHighs;
}

/// The first position from i on that holds one of Cs, or n. Many bytes at a time: lines are short,
/// so a call into memchr per character costs more than it saves.
template <char... Cs> std::size_t findAny(const char* d, std::size_t i, std::size_t n) {
#if defined(__SSE2__) && !defined(TRAPWISE_PORTABLE_SCAN)
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i hits = (_mm_cmpeq_epi8(block, _mm_set1_epi8(Cs)) | ...);
        if (const int mask = _mm_movemask_epi8(hits); mask != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
        }
    }
#endif
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, d + i, 8);
        if (const std::uint64_t hits = (holdsByte(word, Cs) | ...); hits != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                // The lowest flagged byte is always a true match.
                return i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
            }
            break;
        }
    }
    while (i < n && ((d[i] != Cs) && ...)) {
        ++i;
    }
    return i;
}

/// The physical lines of a text one at a time, split exactly as splitLines splits them, so that
/// no vector of all lines has to be built.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : m_text(text) { load(0); }
    bool atEnd() const { return m_atEnd; }
    bool hasNext() const { return m_hasNext; }
    std::string_view line() const { return m_line; }
    int index() const { return m_index; }
    void advance() {
        ++m_index;
        if (m_hasNext) {
            load(m_next);
        } else {
            m_atEnd = true;
        }
    }

private:
    void load(std::size_t start) {
        const char* const d = m_text.data();
        const std::size_t n = m_text.size();
        const std::size_t end = findAny<'\n', '\r'>(d, start, n);
        m_line = m_text.substr(start, end - start);
        m_hasNext = false;
        if (end == n) {
            return;
        }
        if (d[end] == '\n') {
            m_hasNext = true;
            m_next = end + 1;
        } else if (end + 1 < n) {
            // A lone CR closing the text is followed by no empty line, as in splitLines.
            m_hasNext = true;
            m_next = d[end + 1] == '\n' ? end + 2 : end + 1;
        }
    }

    std::string_view m_text;
    std::string_view m_line;
    std::size_t m_next = 0;
    int m_index = 0;
    bool m_hasNext = false;
    bool m_atEnd = false;
};

/// Reads words one by one; anything that is not a word character separates them.
class Words {
public:
    explicit Words(std::string_view s) : m_s(s) {}
    std::string_view next() {
        while (m_pos < m_s.size() && isSpace(m_s[m_pos])) {
            ++m_pos;
        }
        const std::size_t start = m_pos;
        while (m_pos < m_s.size() && isWordChar(m_s[m_pos])) {
            ++m_pos;
        }
        return m_s.substr(start, m_pos - start);
    }
    std::string_view rest() const { return trimmed(m_s.substr(m_pos)); }

private:
    std::string_view m_s;
    std::size_t m_pos = 0;
};

/// "-12" or "12" at the start of s: the number and how many characters it took.
std::optional<std::pair<int, std::size_t>> leadingNumber(std::string_view s) {
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) {
        ++i;
    }
    const std::size_t digits = i;
    long long value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        value = value * 10 + (s[i] - '0');
        if (value > 2147483647LL) {
            return std::nullopt;
        }
        ++i;
    }
    if (i == digits) {
        return std::nullopt;
    }
    return std::make_pair(static_cast<int>(negative ? -value : value), i);
}

/// N when the text is exactly "err_N".
std::optional<int> handlerLabelNumber(std::string_view s) {
    if (s.size() < 4 || !isKeyword(s.substr(0, 3), "err") || s[3] != '_') {
        return std::nullopt;
    }
    const auto number = leadingNumber(s.substr(4));
    if (!number || number->second != s.size() - 4) {
        return std::nullopt;
    }
    return number->first;
}

/// Splits a logical line into statements at colons outside strings and drops its comment (' or
/// Rem). Each statement goes to onStatement(text, endsWithColon) and the contents of each string
/// literal to onString as they are found, so that no line costs memory by its number of pieces.
template <typename OnStatement, typename OnString>
void splitStatements(std::string_view line, OnStatement&& onStatement, OnString&& onString) {
    const std::size_t n = line.size();
    // Rem is a comment only where a statement begins.
    const auto remAt = [&](std::size_t pos) {
        while (pos < n && isSpace(line[pos])) {
            ++pos;
        }
        return isKeyword(line.substr(pos, 3), "rem") && (pos + 3 == n || !isWordChar(line[pos + 3]));
    };
    std::size_t start = 0;
    std::size_t i = 0;
    bool comment = remAt(0);
    const char* const d = line.data();
    while (!comment && i < n) {
        i = findAny<'"', '\'', ':'>(d, i, n);
        if (i == n) {
            break;
        }
        const char c = d[i];
        if (c == '"') {
            const std::size_t open = ++i;
            while (true) {
                const void* quote = std::memchr(line.data() + i, '"', n - i);
                if (quote == nullptr) {
                    i = n;
                    break;
                }
                i = static_cast<std::size_t>(static_cast<const char*>(quote) - line.data());
                if (i + 1 < n && line[i + 1] == '"') {
                    i += 2;
                    continue;
                }
                break;
            }
            onString(line.substr(open, i - open));
            if (i < n) {
                ++i;
            }
        } else if (c == '\'') {
            comment = true;
        } else if (i + 1 < n && line[i + 1] == '=') {
            i += 2; // a named argument's :=
        } else {
            onStatement(trimmed(line.substr(start, i - start)), true);
            start = ++i;
            comment = remAt(start);
        }
    }
    const std::string_view last = trimmed(line.substr(start, i - start));
    if (!last.empty()) {
        onStatement(last, false);
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

/// The statement without the line number it may start with ("10    On Error GoTo X").
std::string_view withoutLineNumber(std::string_view statement) {
    std::size_t i = 0;
    while (i < statement.size() && isDigit(statement[i])) {
        ++i;
    }
    if (i == 0 || (i < statement.size() && !isSpace(statement[i]))) {
        return statement;
    }
    return trimmed(statement.substr(i));
}

bool isWord(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), isWordChar);
}

/// The text of a line's comment after its apostrophe; empty when it has none.
std::string_view commentOf(std::string_view line) {
    bool inString = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            inString = !inString;
        } else if (line[i] == '\'' && !inString) {
            return trimmed(line.substr(i + 1));
        }
    }
    return {};
}

/// "' trapwise: skip", in any letter case, maybe followed by a reason.
bool isSkipDirective(std::string_view comment) {
    constexpr std::string_view tool = "trapwise:";
    if (!startsWithNoCase(comment, tool)) {
        return false;
    }
    const std::string_view rest = trimmed(comment.substr(tool.size()));
    return startsWithNoCase(rest, "skip") && (rest.size() == 4 || !isWordChar(rest[4]));
}

struct Header {
    ProcedureKind kind;
    std::string_view name;
    Visibility visibility;
    bool isStatic;
};

std::optional<Header> procedureHeader(std::string_view statement) {
    // Public, Private, Property, Friend, Function, Static, Sub: a cheap test spares most lines.
    if (statement.empty()) {
        return std::nullopt;
    }
    if (const char f = lower(statement[0]); f != 'p' && f != 'f' && f != 's') {
        return std::nullopt;
    }
    Words words(statement);
    std::string_view word = words.next();
    Visibility visibility = Visibility::Unstated;
    if (isKeyword(word, "public")) {
        visibility = Visibility::Public;
    } else if (isKeyword(word, "private")) {
        visibility = Visibility::Private;
    } else if (isKeyword(word, "friend")) {
        visibility = Visibility::Friend;
    }
    if (visibility != Visibility::Unstated) {
        word = words.next();
    }
    const bool isStatic = isKeyword(word, "static");
    if (isStatic) {
        word = words.next();
    }
    ProcedureKind kind;
    if (isKeyword(word, "sub")) {
        kind = ProcedureKind::Sub;
    } else if (isKeyword(word, "function")) {
        kind = ProcedureKind::Function;
    } else if (isKeyword(word, "property")) {
        const std::string_view which = words.next();
        if (isKeyword(which, "get")) {
            kind = ProcedureKind::PropertyGet;
        } else if (isKeyword(which, "let")) {
            kind = ProcedureKind::PropertyLet;
        } else if (isKeyword(which, "set")) {
            kind = ProcedureKind::PropertySet;
        } else {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    const std::string_view name = words.next();
    if (name.empty()) {
        return std::nullopt;
    }
    return Header{kind, name, visibility, isStatic};
}

bool isProcedureEnd(std::string_view statement) {
    if (statement.empty() || lower(statement[0]) != 'e') {
        return false;
    }
    Words words(statement);
    if (!isKeyword(words.next(), "end")) {
        return false;
    }
    const std::string_view what = words.next();
    return (isKeyword(what, "sub") || isKeyword(what, "function") || isKeyword(what, "property")) &&
           words.rest().empty();
}

enum class OnErrorForm { NotOnError, Numbered, Reset, Own };

/// What an On Error (or On Local Error) statement does, and the N of "GoTo err_N".
std::pair<OnErrorForm, int> onErrorStatement(std::string_view statement) {
    if (statement.empty() || lower(statement[0]) != 'o') {
        return {OnErrorForm::NotOnError, 0};
    }
    Words words(statement);
    if (!isKeyword(words.next(), "on")) {
        return {OnErrorForm::NotOnError, 0};
    }
    std::string_view word = words.next();
    if (isKeyword(word, "local")) {
        word = words.next();
    }
    if (!isKeyword(word, "error")) {
        return {OnErrorForm::NotOnError, 0};
    }
    if (!isKeyword(words.next(), "goto")) {
        return {OnErrorForm::Own, 0}; // Resume Next
    }
    const std::string_view target = words.rest();
    if (target == "0" || target == "-1") {
        return {OnErrorForm::Reset, 0};
    }
    if (const auto number = handlerLabelNumber(target)) {
        return {OnErrorForm::Numbered, *number};
    }
    return {OnErrorForm::Own, 0};
}

std::optional<int> messageNumber(std::string_view literal) {
    constexpr std::string_view prefix = "Refer to Error number ";
    if (literal.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    const std::string_view tail = literal.substr(prefix.size());
    const auto number = leadingNumber(tail);
    if (!number || (number->second < tail.size() && tail[number->second] != ' ')) {
        return std::nullopt;
    }
    return number->first;
}

/// Whether a statement starting with this word may be a header, an end or an On Error.
bool mayOpenKeyStatement(std::string_view word) {
    if (word.empty()) {
        return false;
    }
    switch (static_cast<unsigned char>(word[0]) | 0x20) {
    case 'p':
        return isKeyword(word, "public") || isKeyword(word, "private") || isKeyword(word, "property");
    case 'f':
        return isKeyword(word, "friend") || isKeyword(word, "function");
    case 's':
        return isKeyword(word, "static") || isKeyword(word, "sub");
    case 'e':
        return isKeyword(word, "end");
    case 'o':
        return isKeyword(word, "on");
    default:
        return false;
    }
}

/// A line that can hold no header, end, handler piece or string: a comment, or a single statement
/// whose first word opens none of them. Most lines of a body are such lines. The line comes trimmed.
bool isPlainLine(std::string_view t) {
    if (t.empty() || t.front() == '\'') {
        return true;
    }
    std::size_t w = 0;
    while (w < t.size() && isWordChar(t[w])) {
        ++w;
    }
    std::size_t from = 0;
    if (w > 0 && std::all_of(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(w), isDigit)) {
        // A line number: the statement is the word after it.
        from = w;
        while (from < t.size() && isSpace(t[from])) {
            ++from;
        }
        w = from;
        while (w < t.size() && isWordChar(t[w])) {
            ++w;
        }
    }
    const std::string_view word = t.substr(from, w - from);
    if (isKeyword(word, "rem")) {
        return true;
    }
    if (mayOpenKeyStatement(word)) {
        return false;
    }
    // Without a colon the line is one statement; without a quote it holds no string.
    return findAny<'"', ':'>(t.data(), w, t.size()) == t.size();
}

/// Where a continued line ends: at a space and an underscore closing the physical line. The line
/// comes trimmed.
bool continues(std::string_view t) {
    return t.size() >= 2 && t.back() == '_' && isSpace(t[t.size() - 2]);
}

/// The header block of forms, classes and controls, and the Attribute lines of every file.
int skipHeader(LineCursor& lines, Module& module) {
    while (!lines.atEnd()) {
        const std::string_view line = trimmed(lines.line());
        Words words(line);
        const std::string_view first = words.next();
        if (equalsNoCase(first, "VERSION")) {
            if (line.find("CLASS") != std::string_view::npos || line.find("class") != std::string_view::npos) {
                module.kind = ModuleKind::Class;
            }
            lines.advance();
        } else if (equalsNoCase(first, "Object") && words.rest().starts_with("=")) {
            lines.advance();
        } else if (equalsNoCase(first, "Begin")) {
            const std::string_view type = words.rest();
            if (startsWithNoCase(type, "VB.Form") || startsWithNoCase(type, "VB.MDIForm")) {
                module.kind = ModuleKind::Form;
            } else if (startsWithNoCase(type, "VB.UserControl")) {
                module.kind = ModuleKind::Control;
            }
            int depth = 0;
            for (; !lines.atEnd(); lines.advance()) {
                Words inner(lines.line());
                const std::string_view word = inner.next();
                if (equalsNoCase(word, "Begin")) {
                    ++depth;
                } else if (equalsNoCase(word, "End") && inner.rest().empty() && --depth == 0) {
                    lines.advance();
                    break;
                }
            }
        } else if (equalsNoCase(first, "Attribute")) {
            Words attribute(line);
            attribute.next();
            if (equalsNoCase(attribute.next(), "VB_Name")) {
                std::string_view value = attribute.rest();
                if (value.starts_with("=")) {
                    value = trimmed(value.substr(1));
                }
                if (value.size() >= 2 && value.front() == '"') {
                    const std::size_t close = value.find('"', 1);
                    module.name =
                        std::string(value.substr(1, close == std::string_view::npos ? value.size() - 1 : close - 1));
                }
            }
            lines.advance();
        } else {
            break;
        }
    }
    return lines.index();
}

} // namespace

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    if (text.empty()) {
        lines.emplace_back();
        return lines;
    }
    const char* const begin = text.data();
    const std::size_t n = text.size();
    std::size_t start = 0;
    while (start <= n) {
        const void* lf = std::memchr(begin + start, '\n', n - start);
        const std::size_t lfAt = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : n;
        // A lone CR ends a line too; a CR just before the LF belongs to it.
        const void* cr = std::memchr(begin + start, '\r', lfAt - start);
        std::size_t end = lfAt;
        std::size_t next = lfAt + 1;
        if (cr != nullptr) {
            end = static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
            next = (end + 1 == lfAt) ? lfAt + 1 : end + 1;
        }
        lines.push_back(text.substr(start, end - start));
        if (lf == nullptr && cr == nullptr) {
            break;
        }
        start = next;
    }
    return lines;
}

namespace {

/// What the reader knows of the procedure it is in, beyond the procedure itself.
struct OpenProcedure {
    Procedure* procedure = nullptr;
    /// The #If depth of its header.
    int depth = 0;
    /// An #Else or #ElseIf of the header's #If has come: a header now is another form of it.
    bool sawElse = false;
    /// Alternative headers were read; the #End If that closes them ends the header.
    bool alternatives = false;
    /// No statement since the header: Attribute lines still belong to it.
    bool bare = true;
};

/// Follows #If, #Else and #End If: a header in each branch is one procedure whose body starts
/// after the #End If.
void readDirective(std::string_view t, int line, int& depth, OpenProcedure& open) {
    Words words(t.substr(1));
    const std::string_view word = words.next();
    if (isKeyword(word, "if")) {
        ++depth;
    } else if (isKeyword(word, "else") || isKeyword(word, "elseif")) {
        if (open.procedure != nullptr && depth > 0 && open.depth == depth) {
            open.sawElse = true;
        }
    } else if (isKeyword(word, "end")) {
        if (open.procedure != nullptr && open.alternatives && open.depth == depth) {
            open.procedure->bodyAfterLine = line;
            open.depth = depth - 1;
            open.sawElse = false;
            open.alternatives = false;
            open.bare = true;
        }
        depth = std::max(0, depth - 1);
    }
}

/// One logical line: its first and last physical line, its text with continuations joined, and
/// the physical line it ends on.
struct LogicalLine {
    int first = 0;
    int last = 0;
    std::string_view text;
    std::string_view lastPhysical;
};

/// Reads the procedures of a module's code, one logical line at a time.
class ProcedureReader {
public:
    explicit ProcedureReader(Module& module) : m_module(module) {}

    void readLine(const LogicalLine& line, std::string_view above);

private:
    void readStatement(std::string_view statement, bool endsWithColon);
    void readHeader(const Header& header, std::string_view above);
    void readEnd();
    void readBodyStatement(Procedure& p, std::string_view statement, bool endsWithColon);

    Module& m_module;
    OpenProcedure m_open;
    int m_lastEnd = -1; // the line on which the last procedure ended
    int m_depth = 0;
    LogicalLine m_line;
    std::string_view m_above;
    int m_index = 0;           // of the statement on its line
    bool m_codeBefore = false; // a statement other than a label stands before the current one
};

void ProcedureReader::readLine(const LogicalLine& line, std::string_view above) {
    const std::string_view t = trimmed(line.text);
    if (!t.empty() && t.front() == '#') {
        readDirective(t, line.last, m_depth, m_open);
        return;
    }
    if (m_open.procedure != nullptr && m_open.bare && startsWithNoCase(t, "attribute ")) {
        m_open.procedure->bodyAfterLine = line.last;
        return;
    }
    if (isPlainLine(t)) {
        if (m_open.procedure != nullptr && !t.empty() && t.front() != '\'') {
            m_open.bare = false;
        }
        return;
    }
    m_line = line;
    m_above = above;
    m_index = 0;
    m_codeBefore = false;
    const auto onString = [&](std::string_view literal) {
        if (m_open.procedure == nullptr) {
            return;
        }
        if (const auto number = messageNumber(literal)) {
            m_open.procedure->errorMessages.push_back(*number);
            m_open.procedure->errorMessageLines.push_back(m_line.first);
        }
    };
    splitStatements(
        line.text, [&](std::string_view statement, bool endsWithColon) { readStatement(statement, endsWithColon); },
        onString);
}

void ProcedureReader::readStatement(std::string_view statement, bool endsWithColon) {
    const int s = m_index++;
    if (s == 0) {
        statement = withoutLineNumber(statement);
    }
    if (statement.empty()) {
        return;
    }
    if (const auto header = procedureHeader(statement)) {
        readHeader(*header, m_above);
        return;
    }
    Procedure* const p = m_open.procedure;
    if (p == nullptr) {
        return;
    }
    if (isProcedureEnd(statement)) {
        readEnd();
        return;
    }
    m_open.bare = false;
    readBodyStatement(*p, statement, s == 0 && endsWithColon);
}

void ProcedureReader::readHeader(const Header& header, std::string_view above) {
    const int first = m_line.first;
    if ((m_open.procedure != nullptr && m_open.procedure->headerLine == first) || first <= m_lastEnd) {
        // A header on the line of another's header or End starts no procedure of its own; the
        // code does not compile, and procedures must not share a line.
        return;
    }
    if (m_open.procedure != nullptr && m_open.sawElse && m_open.depth == m_depth) {
        m_open.alternatives = true;
        m_open.bare = true;
        m_open.procedure->bodyAfterLine = m_line.last;
        return;
    }
    Procedure p;
    p.kind = header.kind;
    p.name = std::string(header.name);
    p.visibility = header.visibility;
    p.isStatic = header.isStatic;
    p.headerLine = first;
    p.headerLastLine = m_line.last;
    p.bodyAfterLine = m_line.last;
    p.skipped = isSkipDirective(commentOf(m_line.lastPhysical)) ||
                (trimmed(above).starts_with('\'') && isSkipDirective(commentOf(above)));
    m_module.procedures.push_back(std::move(p));
    m_open = OpenProcedure{&m_module.procedures.back(), m_depth};
    m_codeBefore = false;
}

void ProcedureReader::readEnd() {
    Procedure* const p = m_open.procedure;
    // On the header's own line it is a one-line procedure, however many lines that takes.
    const bool oneLine = p->headerLine == m_line.first;
    p->endLine = oneLine ? m_line.last : m_line.first;
    p->endShared = !oneLine && m_codeBefore;
    p->endContinued = !oneLine && m_line.last != m_line.first;
    m_lastEnd = p->endLine;
    m_open = OpenProcedure{};
}

void ProcedureReader::readBodyStatement(Procedure& p, std::string_view statement, bool firstEndingWithColon) {
    const std::optional<int> handlerLabel = firstEndingWithColon ? handlerLabelNumber(statement) : std::nullopt;
    const bool isLabel = firstEndingWithColon && (handlerLabel || isWord(statement));
    m_codeBefore = m_codeBefore || !isLabel;
    const auto [form, number] = onErrorStatement(statement);
    if (form == OnErrorForm::Numbered) {
        p.errorGoTos.push_back(number);
        p.errorGoToLines.push_back(m_line.first);
        p.handling = Handling::Numbered;
    } else if (form == OnErrorForm::Own) {
        if (p.handling == Handling::None) {
            p.handling = Handling::Own;
        }
    } else if (handlerLabel) {
        p.errorLabels.push_back(*handlerLabel);
        p.errorLabelLines.push_back(m_line.first);
    }
    p.hasOnError = p.handling != Handling::None;
}

/// The next logical line: a line continued with " _" is joined with those that follow, into
/// joined.
LogicalLine nextLogicalLine(LineCursor& lines, std::string& joined) {
    LogicalLine line;
    line.first = lines.index();
    line.text = lines.line();
    line.lastPhysical = line.text;
    if (continues(trimmed(line.text))) {
        joined.clear();
        while (true) {
            const std::string_view piece = trimmed(lines.line());
            const bool more = continues(piece) && lines.hasNext();
            joined.append(more ? piece.substr(0, piece.size() - 1) : piece);
            if (!more) {
                line.lastPhysical = lines.line();
                break;
            }
            joined.push_back(' ');
            lines.advance();
        }
        line.text = joined;
    }
    line.last = lines.index();
    lines.advance();
    return line;
}

} // namespace

Module readModule(std::string_view text) {
    Module module;
    LineCursor lines(text);
    module.codeLine = skipHeader(lines, module);

    ProcedureReader reader(module);
    std::string joined;
    std::string_view previous;
    while (!lines.atEnd()) {
        const LogicalLine line = nextLogicalLine(lines, joined);
        reader.readLine(line, previous);
        previous = line.lastPhysical;
    }
    return module;
}

const Procedure* procedureAtLine(const Module& module, int line) {
    // Sorted by header line; a procedure the text ends inside has no lines to offer.
    const auto after = std::upper_bound(module.procedures.begin(), module.procedures.end(), line,
                                        [](int l, const Procedure& p) { return l < p.headerLine; });
    if (after == module.procedures.begin()) {
        return nullptr;
    }
    const Procedure& p = *std::prev(after);
    return line <= p.endLine ? &p : nullptr;
}

std::string_view keywordOf(ProcedureKind kind) {
    switch (kind) {
    case ProcedureKind::Sub:
        return "Sub";
    case ProcedureKind::Function:
        return "Function";
    case ProcedureKind::PropertyGet:
        return "Property Get";
    case ProcedureKind::PropertyLet:
        return "Property Let";
    case ProcedureKind::PropertySet:
        return "Property Set";
    }
    return "Sub";
}

bool exitLeaves(std::string_view exitStatement, ProcedureKind kind) {
    const std::string_view t = trimmed(exitStatement);
    if (equalsNoCase(t, "Resume Next")) {
        return true;
    }
    Words words(t);
    return equalsNoCase(words.next(), "exit") && equalsNoCase(words.rest(), exitStatementOf(kind).substr(5));
}

std::string_view exitStatementOf(ProcedureKind kind) {
    switch (kind) {
    case ProcedureKind::Sub:
        return "Exit Sub";
    case ProcedureKind::Function:
        return "Exit Function";
    case ProcedureKind::PropertyGet:
    case ProcedureKind::PropertyLet:
    case ProcedureKind::PropertySet:
        return "Exit Property";
    }
    return "Exit Sub";
}

} // namespace tw::vbsource
