#include "register/TextCells.h"

#include <QByteArray>

#include <algorithm>

namespace tw::reg {

namespace {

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

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

QString printable(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\r')) {
            shown += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\n')) {
            shown += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\t')) {
            shown += QStringLiteral("\\t");
        } else if (c == QLatin1Char('\\')) {
            shown += QStringLiteral("\\\\");
        } else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            shown += c;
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

void appendFitted(std::string& out, std::string_view text, int width, bool rightAligned) {
    int characters = 0;
    std::size_t cut = text.size(); // where the last character that fits beside an ellipsis ends
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuation(text[i])) {
            continue;
        }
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
    if (!containsAny(utf8, "\t\n\r\\")) {
        out.append(utf8);
        return;
    }
    for (const char c : utf8) {
        switch (c) {
        case '\t':
            out.append("\\t");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\\':
            out.append("\\\\");
            break;
        default:
            out.push_back(c);
        }
    }
}

void appendCsv(std::string& out, std::string_view utf8) {
    if (!containsAny(utf8, ",\"\r\n")) {
        out.append(utf8);
        return;
    }
    out.push_back('"');
    for (const char c : utf8) {
        if (c == '"') {
            out.push_back('"');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

void appendJson(std::string& out, std::string_view utf8) {
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    const auto plain = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u != 0x7f && c != '"' && c != '\\';
    };
    if (std::all_of(utf8.begin(), utf8.end(), plain)) {
        out.append(utf8);
        out.push_back('"');
        return;
    }
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out.append("\\n");
        } else if (c == '\r') {
            out.append("\\r");
        } else if (c == '\t') {
            out.append("\\t");
        } else if (u < 0x20 || u == 0x7f) {
            out.append("\\u00");
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 0xf]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

void appendHtml(std::string& out, std::string_view utf8) {
    for (const char c : utf8) {
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        case '\'':
            out.append("&#39;");
            break;
        default:
            out.push_back(c);
        }
    }
}

void appendMarkdown(std::string& out, std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
        case '|':
            out.append("\\|");
            break;
        case '\\':
        case '`':
        case '*':
        case '_':
        case '[':
        case ']':
            out.push_back('\\');
            out.push_back(c);
            break;
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '\r':
            out.append("<br>");
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') {
                ++i;
            }
            break;
        case '\n':
            out.append("<br>");
            break;
        default:
            out.push_back(c);
        }
    }
}

} // namespace tw::reg
