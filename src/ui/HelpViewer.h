#pragma once

#include "ui/HelpViewerLinks.h"

#include <QWidget>

#include <optional>

class QTextBrowser;

namespace tw {

class HelpBrowser;
class HelpViewerFindBar;
class MessageBoxes;

/// Where the help command looks: "Tallowin.hlp" in the current directory at the moment of asking.
QString helpFilePath();

/// Reads a help file. A file that cannot be read, or is not a regular file of at most a few MB, is
/// reported through boxes ("Cannot open the help file '<path>': <reason>.", title "Trapwise Help")
/// and gives nothing. Never waits on a pipe or a device.
std::optional<QString> readHelpFile(const QString& path, MessageBoxes& boxes);

/// A window showing a help file (Markdown). It reads nothing but regular files of at most a few MB
/// in the help file's own directory (pictures, and other help files its links name); in-page links
/// move within the text, web and mail links go to the desktop after a click, and it follows no
/// other link. Esc closes it; Ctrl+F finds text.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    /// links receives the web and mail links clicked; without one, they go to the desktop.
    explicit HelpViewer(MessageBoxes& boxes, QWidget* parent = nullptr, LinkOpener* links = nullptr);
    ~HelpViewer() override;

    /// Shows the text of a help file that lies in directory.
    void setHelpText(const QString& markdown, const QString& directory);
    /// The text shown, without markup.
    QString shownText() const;
    QTextBrowser& browser();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void followLink(const QUrl& url);
    void scrollToFragment(const QUrl& url);
    void refuseLink(const QUrl& url);
    void placeOnScreen();
    void pressEscape();

    MessageBoxes& m_boxes;
    DesktopLinkOpener m_desktop;
    LinkOpener& m_links;
    HelpBrowser* m_browser;
    HelpViewerFindBar* m_findBar;
    bool m_placed = false;
};

} // namespace tw
