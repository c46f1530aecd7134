// Properties of profile-file editing over arbitrary file contents and names. The input is
// SECTION \0 KEY \0 VALUE \0 FILE; missing parts are empty. A broken property aborts.
#include "platform/ProfileFileText.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace tw::profile;

[[noreturn]] void broken(const char* property, const QString& section, const QString& key, const QString& value) {
    std::fprintf(stderr, "property broken: %s\n  section [%s]\n  key [%s]\n  value [%s]\n", property,
                 section.toUtf8().constData(), key.toUtf8().constData(), value.toUtf8().constData());
    std::abort();
}

QString decode(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

struct Line {
    QByteArray text;
    bool ended = false;
};

std::vector<Line> linesOf(const QByteArray& bytes) {
    std::vector<Line> lines;
    for (const QByteArray& piece : bytes.split('\n')) {
        lines.push_back({piece, true});
    }
    // split leaves one piece after the last '\n': empty when the file ends with one.
    if (lines.back().text.isEmpty()) {
        lines.pop_back();
    } else {
        lines.back().ended = false;
    }
    return lines;
}

/// Every line of before is in after, in order, byte for byte (a last line may have gained its
/// line end), apart from at most one changed line when no line was added.
bool otherLinesKept(QByteArray before, QByteArray after) {
    // A byte order mark that begins the file stays, and is no line of its own.
    const QByteArray mark("\xEF\xBB\xBF");
    if (before.startsWith(mark)) {
        if (!after.startsWith(mark)) {
            return false;
        }
        before.remove(0, mark.size());
        after.remove(0, mark.size());
    }
    const auto b = linesOf(before);
    const auto a = linesOf(after);
    const auto same = [](const Line& x, const Line& y) {
        if (x.ended) {
            return y.ended && x.text == y.text;
        }
        // A last line without its end may gain one, LF or CRLF.
        return x.text == y.text || (y.ended && x.text + '\r' == y.text);
    };
    if (a.size() == b.size()) {
        int changed = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            changed += same(b[i], a[i]) ? 0 : 1;
        }
        return changed <= 1;
    }
    if (a.size() < b.size() || a.size() > b.size() + 3) {
        return false;
    }
    std::size_t j = 0;
    for (const Line& line : b) {
        while (j < a.size() && !same(line, a[j])) {
            ++j;
        }
        if (j == a.size()) {
            return false;
        }
        ++j;
    }
    return true;
}

bool sameName(const QString& a, const QString& b) {
    return trimBlanks(a).compare(trimBlanks(b), Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<QByteArray> parts = input.split('\0');
    while (parts.size() < 4) {
        parts.push_back({});
    }
    const QString section = decode(parts[0]);
    const QString key = decode(parts[1]);
    const QString value = decode(parts[2]);
    const qsizetype fileStart = parts[0].size() + parts[1].size() + parts[2].size() + 3;
    const QByteArray file = fileStart < input.size() ? input.mid(fileStart) : QByteArray();

    (void)findValue(file, section, key);
    const QStringList sections = sectionNames(file);
    const auto written = withValue(file, section, key, value);
    if (written.has_value() != acceptable(section, key, value)) {
        broken("a write happens exactly when it is acceptable", section, key, value);
    }
    if (!written) {
        return 0;
    }
    if (findValue(*written, section, key) != trimBlanks(value)) {
        broken("reading after a write gives the value written", section, key, value);
    }
    if (withValue(*written, section, key, value) != *written) {
        broken("writing twice leaves what writing once did", section, key, value);
    }
    if (!sectionNames(*written).contains(trimBlanks(section), Qt::CaseInsensitive) ||
        !sectionKeys(*written, section).contains(trimBlanks(key), Qt::CaseInsensitive)) {
        broken("the section and the key written are listed", section, key, value);
    }
    if (!otherLinesKept(file, *written)) {
        broken("other lines keep their bytes", section, key, value);
    }
    // Quadratic in the size of the file: a sample of the other keys is enough.
    int checked = 0;
    for (const QString& s : sections) {
        for (const QString& k : sectionKeys(file, s)) {
            if (++checked > 64) {
                return 0;
            }
            if ((!sameName(s, section) || !sameName(k, key)) && findValue(file, s, k) != findValue(*written, s, k)) {
                broken("other keys keep their values", s, k, value);
            }
        }
    }
    return 0;
}
