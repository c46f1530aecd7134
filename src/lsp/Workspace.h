#pragma once

#include "lsp/ProjectLookup.h"
#include "lsp/RegisterAdapter.h"
#include "lsp/TextDocument.h"
#include "store/StoreLocation.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>

namespace tw::lsp {

/// What the client asked for at initialize, with what the server settled on.
struct Settings {
    PositionEncoding encoding = PositionEncoding::Utf16;
    QString folder;
    /// The project for a module no project file lists; empty for the folder's name.
    QString project;
    /// The store given by the client; empty for the one the other programs choose.
    QString store;
    bool uncovered = true;
};

/// The documents the client has open and the files of their projects on disk.
class Workspace {
public:
    explicit Workspace(Settings settings);

    const Settings& settings() const { return m_settings; }
    RegisterAdapter& reg() { return m_register; }

    /// The local path of a file URI; nothing for any other URI.
    static std::optional<QString> pathOf(const QString& uri);
    static QString uriOf(const QString& path);

    void open(const QString& uri, const QString& path, QString text, int version);
    void close(const QString& uri);
    TextDocument* document(const QString& uri);
    std::vector<QString> openUris() const;
    /// The uri the client opened the file under, or one made from the path.
    QString uriFor(const QString& path) const;
    std::optional<QString> pathForUri(const QString& uri) const;

    /// The text of a file: the client's when open, else the file read from disk as Windows-1252;
    /// nothing when it cannot be read.
    std::optional<QString> textOf(const QString& path);
    ProjectOfFile projectOf(const QString& path) const;
    /// Every module file of the project that holds path, with its text.
    std::vector<SourceText> projectTexts(const ProjectOfFile& project);

private:
    struct Open {
        QString path;
        TextDocument document;
    };
    struct OnDisk {
        QDateTime modified;
        qint64 size = 0;
        QString text;
    };

    Settings m_settings;
    RegisterAdapter m_register;
    std::map<QString, Open> m_open;
    std::map<QString, OnDisk> m_disk;
};

/// The store the other programs choose (TRAPWISE_STORE, then Server= of Trapwise.ini), with the
/// workspace folder's Tallowin.mdb in place of the current folder's; a given store overrides all.
StoreLocation storeFor(const Settings& settings);

} // namespace tw::lsp
