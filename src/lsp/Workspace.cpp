/*
 * Gives the text behind a path or URI, taking an open document before the file on disk, and picks
 * the store the register works on. Open documents are keyed by the client's URI string, and
 * lookups by path scan them. Texts read from disk are kept with their modification time and size.
 * projectTexts() goes through textOf(), so it sees the client's unsaved edits as well.
 */
#include "lsp/Workspace.h"

#include "vbsource/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace tw::lsp {

StoreLocation storeFor(const Settings& settings) {
    if (!settings.store.isEmpty()) {
        return storeAt(settings.store);
    }
    // A variable that is not blank settles the choice, whatever kind of store it leads to.
    if (!qEnvironmentVariable(kStoreEnvironment.toLatin1().constData()).trimmed().isEmpty()) {
        return chosenStore();
    }
    const StoreLocation chosen = chosenStore();
    // Without the variable only a server is taken over; any other choice gives way to the store at
    // the workspace folder, or at the current folder when none is set.
    if (chosen.kind == StoreLocation::Kind::Server) {
        return chosen;
    }
    return storeAt(settings.folder.isEmpty() ? QDir::currentPath() : settings.folder);
}

// The register is built from m_settings, not from the moved-from parameter, so m_settings must
// stay declared before m_register.
Workspace::Workspace(Settings settings) : m_settings(std::move(settings)), m_register(storeFor(m_settings)) {}

std::optional<QString> Workspace::pathOf(const QString& uri) {
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("file") || !url.isLocalFile()) {
        return std::nullopt;
    }
    // A file on another host cannot be read here.
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) {
        return std::nullopt;
    }
    // Paths are compared as strings elsewhere, so they are brought to one form: "/a/../b.bas"
    // becomes "/b.bas".
    const QString path = QDir::cleanPath(url.toLocalFile());
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        return std::nullopt;
    }
    return path;
}

QString Workspace::uriOf(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

void Workspace::open(const QString& uri, const QString& path, QString text, int version) {
    // Opening a URI that is already open replaces its path, text and version.
    m_open.insert_or_assign(uri, Open{path, TextDocument(std::move(text), version)});
}

void Workspace::close(const QString& uri) {
    m_open.erase(uri);
}

TextDocument* Workspace::document(const QString& uri) {
    const auto it = m_open.find(uri);
    // Map entries do not move, so the pointer outlives the opening and closing of other documents,
    // but not close() of this one.
    return it == m_open.end() ? nullptr : &it->second.document;
}

std::vector<QString> Workspace::openUris() const {
    std::vector<QString> uris;
    for (const auto& entry : m_open) {
        uris.push_back(entry.first);
    }
    return uris;
}

QString Workspace::uriFor(const QString& path) const {
    for (const auto& [uri, open] : m_open) {
        if (open.path == path) {
            return uri;
        }
    }
    return uriOf(path);
}

std::optional<QString> Workspace::pathForUri(const QString& uri) const {
    const auto it = m_open.find(uri);
    return it == m_open.end() ? pathOf(uri) : std::optional<QString>(it->second.path);
}

std::optional<QString> Workspace::textOf(const QString& path) {
    for (const auto& entry : m_open) {
        if (entry.second.path == path) {
            return entry.second.document.text();
        }
    }
    const QFileInfo info(path);
    if (!info.isFile()) {
        return std::nullopt;
    }
    const auto cached = m_disk.find(path);
    // The kept text counts only while both time and size are unchanged; otherwise the file is read
    // again and the entry replaced.
    if (cached != m_disk.end() && cached->second.modified == info.lastModified() &&
        cached->second.size == info.size()) {
        return cached->second.text;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    OnDisk disk{info.lastModified(), info.size(), vbsource::decodeWindows1252(f.readAll())};
    const QString text = disk.text;
    m_disk.insert_or_assign(path, std::move(disk));
    return text;
}

ProjectOfFile Workspace::projectOf(const QString& path) const {
    return lsp::projectOf(path, m_settings.folder, m_settings.project);
}

std::vector<SourceText> Workspace::projectTexts(const ProjectOfFile& project) {
    std::vector<SourceText> texts;
    for (const QString& file : project.files) {
        if (!isModuleFile(file)) {
            continue;
        }
        // A module file that cannot be read is left out, so the result may be shorter than the
        // project's file list.
        if (std::optional<QString> text = textOf(file)) {
            texts.push_back({file, std::move(*text)});
        }
    }
    return texts;
}

} // namespace tw::lsp
