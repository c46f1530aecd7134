#pragma once

#include <QWidget>

#include <optional>

class QDir;
class QTextBrowser;

namespace tw {

class MessageBoxes;

/// Where the help command looks: "Tallowin.hlp" in the current directory at the moment of asking,
/// else the installed copy beside the programs; the current directory's name when neither exists.
QString helpFilePath();
/// The same choice between current and the help directory installedDir (empty: none).
QString helpFilePath(const QDir& current, const QString& installedDir);

/// Reads a help file. A file that cannot be read is reported through boxes ("Cannot open the help
/// file '<path>': <reason>.", title "Trapwise Help") and gives nothing.
std::optional<QString> readHelpFile(const QString& path, MessageBoxes& boxes);

/// A window showing the help text (Markdown).
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);
    void setHelpText(const QString& markdown);
    /// The text shown, without markup.
    QString shownText() const;
    QTextBrowser& browser() { return *m_browser; }

private:
    QTextBrowser* m_browser;
};

} // namespace tw
