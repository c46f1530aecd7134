/*
 * Keeps a short list of paths, newest first, in numbered keys of an INI file, and rewrites all
 * keys on each add.
 */
#include "host/RecentFiles.h"

#include "platform/ProfileFile.h"

namespace tw::host {

namespace {
const QString kFile = QStringLiteral("VBHOST.INI");
const QString kSection = QStringLiteral("Recent Files");

QString keyOf(int i) {
    return QStringLiteral("File%1").arg(i + 1);
}
} // namespace

QStringList RecentFiles::read() {
    QStringList files;
    for (int i = 0; i < kMax; ++i) {
        QString buffer(4096, QChar(0));
        const int n =
            GetPrivateProfileString(kSection, keyOf(i), QString(), buffer, static_cast<int>(buffer.size()), kFile);
        if (n > 0) {
            files << buffer.left(n);
        }
    }
    return files;
}

bool RecentFiles::add(const QString& path) {
    QStringList files = read();
    // Exact comparison: the same path in other letter case stays as a second entry.
    files.removeAll(path);
    files.prepend(path);
    bool ok = true;
    for (int i = 0; i < kMax; ++i) {
        // The write stands before "&& ok", so one failure does not skip the remaining keys.
        ok = WritePrivateProfileString(kSection, keyOf(i), i < files.size() ? files.at(i) : QString(), kFile) && ok;
    }
    return ok;
}

} // namespace tw::host
