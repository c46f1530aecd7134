#include "vbsource/ModuleReader.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

namespace tw::vbsource {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// Bytes above ASCII count as letters: identifiers may hold accented letters of the file's code page.
bool isWordChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u >= 0x80;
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

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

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
    if (!startsWithNoCase(s, "err_")) {
        return std::nullopt;
    }
    const auto number = leadingNumber(s.substr(4));
    if (!number || number->second != s.size() - 4) {
        return std::nullopt;
    }
    return number->first;
}

/// One statement of a logical line, without comment; strings still in it.
struct Statement {
    std::string_view text;
    bool endsWithColon = false;
};

/// Splits a logical line into statements at colons outside strings, drops its comment (' or
/// Rem) and collects the contents of its string literals.
void splitStatements(std::string_view line, std::vector<Statement>& statements,
                     std::vector<std::string_view>& strings) {
    statements.clear();
    strings.clear();
    const std::size_t n = line.size();
    // Rem is a comment only where a statement begins.
    const auto remAt = [&](std::size_t pos) {
        while (pos < n && isSpace(line[pos])) {
            ++pos;
        }
        return startsWithNoCase(line.substr(pos), "rem") && (pos + 3 == n || !isWordChar(line[pos + 3]));
    };
    std::size_t start = 0;
    std::size_t i = 0;
    bool comment = remAt(0);
    const char* const d = line.data();
    while (!comment && i < n) {
        while (i < n && d[i] != '"' && d[i] != '\'' && d[i] != ':') {
            ++i;
        }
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
            strings.push_back(line.substr(open, i - open));
            if (i < n) {
                ++i;
            }
        } else if (c == '\'') {
            comment = true;
        } else if (i + 1 < n && line[i + 1] == '=') {
            i += 2; // a named argument's :=
        } else {
            statements.push_back({trimmed(line.substr(start, i - start)), true});
            start = ++i;
            comment = remAt(start);
        }
    }
    const std::string_view last = trimmed(line.substr(start, i - start));
    if (!last.empty()) {
        statements.push_back({last, false});
    }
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
    if (equalsNoCase(word, "Public")) {
        visibility = Visibility::Public;
    } else if (equalsNoCase(word, "Private")) {
        visibility = Visibility::Private;
    } else if (equalsNoCase(word, "Friend")) {
        visibility = Visibility::Friend;
    }
    if (visibility != Visibility::Unstated) {
        word = words.next();
    }
    const bool isStatic = equalsNoCase(word, "Static");
    if (isStatic) {
        word = words.next();
    }
    ProcedureKind kind;
    if (equalsNoCase(word, "Sub")) {
        kind = ProcedureKind::Sub;
    } else if (equalsNoCase(word, "Function")) {
        kind = ProcedureKind::Function;
    } else if (equalsNoCase(word, "Property")) {
        const std::string_view which = words.next();
        if (equalsNoCase(which, "Get")) {
            kind = ProcedureKind::PropertyGet;
        } else if (equalsNoCase(which, "Let")) {
            kind = ProcedureKind::PropertyLet;
        } else if (equalsNoCase(which, "Set")) {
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
    if (!equalsNoCase(words.next(), "End")) {
        return false;
    }
    const std::string_view what = words.next();
    return (equalsNoCase(what, "Sub") || equalsNoCase(what, "Function") || equalsNoCase(what, "Property")) &&
           words.rest().empty();
}

bool isOnError(std::string_view statement) {
    if (statement.empty() || lower(statement[0]) != 'o') {
        return false;
    }
    Words words(statement);
    return equalsNoCase(words.next(), "On") && equalsNoCase(words.next(), "Error");
}

std::optional<int> onErrorGoToNumber(std::string_view statement) {
    if (statement.empty() || lower(statement[0]) != 'o') {
        return std::nullopt;
    }
    Words words(statement);
    if (!equalsNoCase(words.next(), "On") || !equalsNoCase(words.next(), "Error") ||
        !equalsNoCase(words.next(), "GoTo")) {
        return std::nullopt;
    }
    return handlerLabelNumber(words.rest());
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

/// A line that can hold no header, end, handler piece or second statement: it starts with none of
/// their first letters and holds no string and no colon. Most lines of a body are such lines.
bool isPlainLine(std::string_view line) {
    const std::string_view t = trimmed(line);
    if (t.empty()) {
        return true;
    }
    const char f = lower(t.front());
    if (f == 'p' || f == 'f' || f == 's' || f == 'e' || f == 'o') {
        return false;
    }
    return std::memchr(t.data(), '"', t.size()) == nullptr && std::memchr(t.data(), ':', t.size()) == nullptr;
}

/// Where a continued line ends: at a space and an underscore closing the physical line.
bool continues(std::string_view line) {
    const std::string_view t = trimmed(line);
    return t.size() >= 2 && t.back() == '_' && isSpace(t[t.size() - 2]);
}

/// The header block of forms, classes and controls, and the Attribute lines of every file.
int skipHeader(const std::vector<std::string_view>& lines, Module& module) {
    int i = 0;
    const int n = static_cast<int>(lines.size());
    while (i < n) {
        const std::string_view line = trimmed(lines[i]);
        Words words(line);
        const std::string_view first = words.next();
        if (equalsNoCase(first, "VERSION")) {
            if (line.find("CLASS") != std::string_view::npos || line.find("class") != std::string_view::npos) {
                module.kind = ModuleKind::Class;
            }
            ++i;
        } else if (equalsNoCase(first, "Object") && words.rest().starts_with("=")) {
            ++i;
        } else if (equalsNoCase(first, "Begin")) {
            const std::string_view type = words.rest();
            if (startsWithNoCase(type, "VB.Form") || startsWithNoCase(type, "VB.MDIForm")) {
                module.kind = ModuleKind::Form;
            } else if (startsWithNoCase(type, "VB.UserControl")) {
                module.kind = ModuleKind::Control;
            }
            int depth = 0;
            for (; i < n; ++i) {
                Words inner(lines[i]);
                const std::string_view word = inner.next();
                if (equalsNoCase(word, "Begin")) {
                    ++depth;
                } else if (equalsNoCase(word, "End") && inner.rest().empty() && --depth == 0) {
                    ++i;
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
            ++i;
        } else {
            break;
        }
    }
    return i;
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

Module readModule(std::string_view text) {
    Module module;
    const std::vector<std::string_view> lines = splitLines(text);
    module.codeLine = skipHeader(lines, module);

    const int n = static_cast<int>(lines.size());
    std::string joined;
    std::vector<Statement> statements;
    std::vector<std::string_view> strings;
    Procedure* open = nullptr;
    for (int first = module.codeLine; first < n;) {
        int last = first;
        std::string_view logical = lines[first];
        if (continues(logical)) {
            joined.clear();
            while (true) {
                const std::string_view t = trimmed(lines[last]);
                const bool more = continues(t) && last + 1 < n;
                joined.append(more ? t.substr(0, t.size() - 1) : t);
                if (!more) {
                    break;
                }
                joined.push_back(' ');
                ++last;
            }
            logical = joined;
        }

        if (isPlainLine(logical)) {
            first = last + 1;
            continue;
        }
        splitStatements(logical, statements, strings);
        for (std::size_t s = 0; s < statements.size(); ++s) {
            const Statement& statement = statements[s];
            if (const auto header = procedureHeader(statement.text)) {
                Procedure p;
                p.kind = header->kind;
                p.name = std::string(header->name);
                p.visibility = header->visibility;
                p.isStatic = header->isStatic;
                p.headerLine = first;
                p.headerLastLine = last;
                module.procedures.push_back(std::move(p));
                open = &module.procedures.back();
            } else if (open == nullptr) {
                continue;
            } else if (isProcedureEnd(statement.text)) {
                open->endLine = first;
                open = nullptr;
            } else if (const auto goTo = onErrorGoToNumber(statement.text)) {
                open->errorGoTos.push_back(*goTo);
                open->errorGoToLines.push_back(first);
                open->hasOnError = true;
            } else if (const auto label =
                           s == 0 && statement.endsWithColon ? handlerLabelNumber(statement.text) : std::nullopt) {
                open->errorLabels.push_back(*label);
                open->errorLabelLines.push_back(first);
            } else if (isOnError(statement.text)) {
                open->hasOnError = true;
            }
        }
        if (open != nullptr) {
            for (const std::string_view literal : strings) {
                if (const auto number = messageNumber(literal)) {
                    open->errorMessages.push_back(*number);
                    open->errorMessageLines.push_back(first);
                }
            }
        }
        first = last + 1;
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
