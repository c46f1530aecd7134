#include "register/PageFileNames.h"

namespace tw::reg {

namespace {

constexpr qsizetype kLongest = 48;

// Lower case, so that two names never differ only in a letter's case on a file system that
// ignores it; any run of other bytes (spaces, dots, slashes, every non-ASCII byte) becomes one "_".
QString stem(std::string_view project) {
    QString out;
    bool gap = false;
    for (const char c : project) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (kept) {
            if (gap && !out.isEmpty()) {
                out.append(QLatin1Char('_'));
            }
            gap = false;
            out.append(QLatin1Char(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c));
        } else {
            gap = true;
        }
        if (out.size() >= kLongest) {
            break;
        }
    }
    while (out.startsWith(QLatin1Char('-'))) {
        out.remove(0, 1);
    }
    return out.isEmpty() ? QStringLiteral("project") : out.left(kLongest);
}

} // namespace

QString PageFileNames::take(std::string_view project) {
    const QString base = stem(project);
    QString name = base;
    for (int n = 2; m_taken.count(name) != 0; ++n) {
        name = base + QLatin1Char('_') + QString::number(n);
    }
    m_taken.insert(name);
    return name + QStringLiteral(".html");
}

} // namespace tw::reg
