/*
 * Finds and edits keys in INI text held as bytes. split cuts the text into lines that keep their
 * own line ends, parseLine classifies a line whenever it is looked at, and findSection and findKey
 * return indexes into those lines. Lookups decode just the names and values they need. withValue
 * changes or inserts single lines and lets join put the text together again, so the other lines
 * keep their bytes.
 */
#include "platform/ProfileFileText.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <vector>

namespace tw::profile {

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

QByteArrayView trim(QByteArrayView b) {
    qsizetype start = 0;
    qsizetype end = b.size();
    while (start < end && isBlank(b[start])) {
        ++start;
    }
    while (end > start && isBlank(b[end - 1])) {
        --end;
    }
    return b.sliced(start, end - start);
}

/// UTF-8 as it stands: a U+FEFF inside a line is a character like any other, not a mark to drop.
QString decode(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// The line end is stored with each line, so a file that mixes LF and CRLF is joined again
// unchanged.
struct Line {
    QByteArray text; // without its line end
    QByteArray eol;  // "\n", "\r\n" or empty for a last line without one
};

struct Document {
    QByteArray mark; // a byte order mark the file began with
    std::vector<Line> lines;
};

enum class LineKind { Other, Section, Key };

// The views point into the text given to parseLine and are valid only while that text lives
// unchanged.
struct Parsed {
    LineKind kind = LineKind::Other;
    QByteArrayView name;
    QByteArrayView value;
};

Parsed parseLine(const QByteArray& raw) {
    const QByteArrayView t = trim(raw);
    // Tested before '=', so "[a=b]" is a header. What follows ']' is ignored, and without a ']'
    // the rest of the line is the name.
    if (t.startsWith('[')) {
        const qsizetype close = t.indexOf(']');
        return {LineKind::Section, trim(close < 0 ? t.sliced(1) : t.sliced(1, close - 1)), {}};
    }
    // Only a ';' at the start makes a comment; in "a=1 ;x" the value is "1 ;x".
    if (t.startsWith(';')) {
        return {};
    }
    // The first '=' divides the line: "a=b=c" is key "a" with value "b=c".
    const qsizetype eq = t.indexOf('=');
    if (eq < 0) {
        return {};
    }
    return {LineKind::Key, trim(t.first(eq)), trim(t.sliced(eq + 1))};
}

bool sameName(QByteArrayView inFile, const QString& wanted) {
    return decode(inFile).compare(wanted, Qt::CaseInsensitive) == 0;
}

Document split(const QByteArray& bytes) {
    Document doc;
    qsizetype start = 0;
    if (bytes.startsWith(kByteOrderMark)) {
        doc.mark = kByteOrderMark;
        start = kByteOrderMark.size();
    }
    while (start < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', start);
        if (nl < 0) {
            doc.lines.push_back({bytes.mid(start), {}});
            break;
        }
        // The check against start keeps an LF at index 0 from looking at the byte before the text.
        const bool crlf = nl > start && bytes[nl - 1] == '\r';
        const qsizetype end = crlf ? nl - 1 : nl;
        doc.lines.push_back({bytes.mid(start, end - start), crlf ? QByteArray("\r\n") : QByteArray("\n")});
        start = nl + 1;
    }
    return doc;
}

QByteArray join(const Document& doc) {
    QByteArray out = doc.mark;
    for (const auto& l : doc.lines) {
        out += l.text;
        out += l.eol;
    }
    return out;
}

qsizetype lineCount(const std::vector<Line>& lines) {
    return static_cast<qsizetype>(lines.size());
}

/// Index of the header of the first section of that name, or -1.
qsizetype findSection(const std::vector<Line>& lines, const QString& section) {
    for (qsizetype i = 0; i < lineCount(lines); ++i) {
        const Parsed p = parseLine(lines[i].text);
        if (p.kind == LineKind::Section && sameName(p.name, section)) {
            return i;
        }
    }
    return -1;
}

/// One past the last line of the section whose header is at header.
qsizetype sectionEnd(const std::vector<Line>& lines, qsizetype header) {
    qsizetype i = header + 1;
    // Any header ends the section, even one that repeats its name, so keys under a second header
    // of that name are not found.
    while (i < lineCount(lines) && parseLine(lines[i].text).kind != LineKind::Section) {
        ++i;
    }
    return i;
}

/// Index of the first line of key in the section whose header is at header, or -1.
qsizetype findKey(const std::vector<Line>& lines, qsizetype header, const QString& key) {
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Parsed p = parseLine(lines[i].text);
        if (p.kind == LineKind::Key && sameName(p.name, key)) {
            return i;
        }
    }
    return -1;
}

bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

bool survivesUtf8(const QString& s) {
    // A lone surrogate has no UTF-8 form and comes back as something else, so the comparison
    // fails.
    return decode(s.toUtf8()) == s;
}

} // namespace

QString trimBlanks(const QString& name) {
    qsizetype start = 0;
    qsizetype end = name.size();
    // The range check has to come before the narrowing cast: U+0120 would otherwise become 0x20
    // and be trimmed as a space.
    const auto blank = [](QChar c) { return c.unicode() < 0x80 && isBlank(static_cast<char>(c.unicode())); };
    while (start < end && blank(name[start])) {
        ++start;
    }
    while (end > start && blank(name[end - 1])) {
        --end;
    }
    return name.sliced(start, end - start);
}

std::optional<QString> findValue(const QByteArray& file, const QString& section, const QString& key) {
    const QString k = trimBlanks(key);
    // A line such as "=x" parses as a key with an empty name, which an empty key would match.
    if (k.isEmpty()) {
        return std::nullopt;
    }
    const Document doc = split(file);
    const qsizetype header = findSection(doc.lines, trimBlanks(section));
    if (header < 0) {
        return std::nullopt;
    }
    const qsizetype at = findKey(doc.lines, header, k);
    if (at < 0) {
        return std::nullopt;
    }
    return decode(parseLine(doc.lines[at].text).value);
}

QStringList sectionNames(const QByteArray& file) {
    const Document doc = split(file);
    QStringList names;
    for (const auto& line : doc.lines) {
        const Parsed p = parseLine(line.text);
        if (p.kind == LineKind::Section) {
            const QString name = decode(p.name);
            if (!names.contains(name, Qt::CaseInsensitive)) {
                names.push_back(name);
            }
        }
    }
    return names;
}

QStringList sectionKeys(const QByteArray& file, const QString& section) {
    const Document doc = split(file);
    QStringList keys;
    const qsizetype header = findSection(doc.lines, trimBlanks(section));
    if (header < 0) {
        return keys;
    }
    const qsizetype end = sectionEnd(doc.lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Parsed p = parseLine(doc.lines[i].text);
        // Lines such as "=x" carry no key name and are left out.
        if (p.kind == LineKind::Key && !p.name.isEmpty()) {
            const QString name = decode(p.name);
            if (!keys.contains(name, Qt::CaseInsensitive)) {
                keys.push_back(name);
            }
        }
    }
    return keys;
}

bool acceptable(const QString& section, const QString& key, const QString& value) {
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) {
        return false;
    }
    if (!survivesUtf8(section) || !survivesUtf8(key) || !survivesUtf8(value)) {
        return false;
    }
    const QString s = trimBlanks(section);
    const QString k = trimBlanks(key);
    // Each excluded character would make parseLine read the line differently. Section "a]b" would
    // come back as "a", and key "a=b" with value 1 as key "a" with value "b=1". A leading '[' or
    // ';' would turn the key line into a header or a comment.
    return !s.isEmpty() && !s.contains(QLatin1Char(']')) && !k.isEmpty() && !k.contains(QLatin1Char('=')) &&
           !k.startsWith(QLatin1Char('[')) && !k.startsWith(QLatin1Char(';'));
}

std::optional<QByteArray> withValue(const QByteArray& file, const QString& section, const QString& key,
                                    const QString& value) {
    if (!acceptable(section, key, value)) {
        return std::nullopt;
    }
    const QString s = trimBlanks(section);
    const QString k = trimBlanks(key);
    const QByteArray v = trimBlanks(value).toUtf8();
    Document doc = split(file);
    auto& lines = doc.lines;
    // New lines take the first line end found in the file, so a CRLF file gets CRLF; a file
    // without any gets LF.
    const QByteArray lineEnd = [&]() -> QByteArray {
        for (const auto& l : lines) {
            if (!l.eol.isEmpty()) {
                return l.eol;
            }
        }
        return "\n";
    }();
    const QByteArray keyLine = k.toUtf8() + '=' + v;

    const qsizetype header = findSection(lines, s);
    if (header < 0) {
        if (!lines.empty()) {
            // Without a line end on the old last line, the next line would be glued to it. Adding
            // k=v in section S to the text "a=1" gives the lines "a=1", an empty one, "[S]" and
            // "k=v".
            if (lines.back().eol.isEmpty()) {
                lines.back().eol = lineEnd;
            }
            if (!trim(lines.back().text).isEmpty()) {
                lines.push_back({{}, lineEnd});
            }
        }
        lines.push_back({'[' + s.toUtf8() + ']', lineEnd});
        lines.push_back({keyLine, lineEnd});
        return join(doc);
    }
    if (const qsizetype at = findKey(lines, header, k); at >= 0) {
        // Keep the key's own spelling and spacing; only what follows '=' changes.
        QByteArray& text = lines[at].text;
        // findKey returned this line, so it holds an '='. With the new value 7, "Key =  old"
        // becomes "Key =  7"; blanks that followed the old value go with it.
        qsizetype pos = text.indexOf('=') + 1;
        while (pos < text.size() && isBlank(text[pos])) {
            ++pos;
        }
        text = text.left(pos) + v;
        return join(doc);
    }
    // Steps back over blank lines so that the new key joins the others and the gap before the next
    // section stays. With "[A]", "x=1", an empty line and "[B]", last goes from 2 to 1 and the key
    // is inserted at index 2. In a section without keys the search stops at the header.
    qsizetype last = sectionEnd(lines, header) - 1;
    while (last > header && trim(lines[last].text).isEmpty()) {
        --last;
    }
    // Only the last line of the file can lack a line end.
    if (lines[last].eol.isEmpty()) {
        lines[last].eol = lineEnd;
    }
    lines.insert(lines.begin() + last + 1, Line{keyLine, lineEnd});
    return join(doc);
}

} // namespace tw::profile
