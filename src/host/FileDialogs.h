#pragma once

#include <QString>

class QWidget;

namespace tw::host {

/// The host's file dialogs, behind a seam a test can script.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    /// The file chosen to open, starting in folder (the current directory when empty), or empty
    /// when the user cancelled.
    virtual QString openFileName(QWidget* parent, const QString& folder) = 0;
    /// The name chosen to save under, or empty when the user cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& suggested) = 0;
};

/// The real dialogs.
class QtFileDialogs : public FileDialogs {
public:
    QString openFileName(QWidget* parent, const QString& folder) override;
    QString saveFileName(QWidget* parent, const QString& suggested) override;
};

} // namespace tw::host
