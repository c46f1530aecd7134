/*
 * Reads and writes single keys of profile files with the calling conventions of the Windows
 * routines. A file name is first made a path by profileFilePath; readProfileFile then loads the
 * bytes and the profile functions search them. A write hands profile::withValue to
 * updateProfileFile as the edit to apply. Nothing is cached, so each call reads the file again.
 */
#include "platform/ProfileFile.h"

#include "platform/ProfileFileText.h"
#include "platform/ProfileFileUpdate.h"

#include <QDir>

#include <algorithm>

namespace tw {

QString windowsDirectory() {
    QString dir = qEnvironmentVariable("WINDIR");
    if (dir.isEmpty()) {
        QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
        // A relative XDG_CONFIG_HOME is ignored, so the directory does not depend on where the
        // program was started.
        if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
            base = QDir::homePath() + QStringLiteral("/.config");
        }
        dir = base + QStringLiteral("/trapwise-host");
    }
    dir = QDir::cleanPath(dir);
    QDir().mkpath(dir);
    return dir;
}

QString profileFilePath(const QString& fileName) {
    if (fileName.contains(QLatin1Char('/'))) {
        return fileName;
    }
    return windowsDirectory() + QLatin1Char('/') + fileName;
}

int GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue, QString& buffer,
                            int size, const QString& fileName) {
    QString value = defaultValue;
    if (const auto bytes = readProfileFile(profileFilePath(fileName))) {
        value = profile::findValue(*bytes, section, key).value_or(defaultValue);
    }
    if (size <= 0) {
        return 0;
    }
    // Never past the buffer, whatever size claims.
    const qsizetype n = std::min({value.size(), static_cast<qsizetype>(size) - 1, buffer.size()});
    // The buffer keeps its length: "hello" with size 4 and a buffer of 10 copies "hel" and puts
    // code 0 at index 3.
    for (qsizetype i = 0; i < n; ++i) {
        buffer[i] = value[i];
    }
    if (n < buffer.size()) {
        buffer[n] = QChar(0);
    }
    return static_cast<int>(n);
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName) {
    if (!profile::acceptable(section, key, value)) {
        return false;
    }
    // The edit works on bytes read under the lock, so a key another locking writer has just stored
    // is kept.
    return updateProfileFile(profileFilePath(fileName),
                             [&](const QByteArray& bytes) { return profile::withValue(bytes, section, key, value); });
}

QStringList profileSectionKeys(const QString& section, const QString& fileName) {
    const auto bytes = readProfileFile(profileFilePath(fileName));
    return bytes ? profile::sectionKeys(*bytes, section) : QStringList();
}

} // namespace tw
