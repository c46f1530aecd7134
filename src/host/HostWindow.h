#pragma once

#include "host/AddInEntries.h"
#include "host/AddInLoader.h"
#include "host/FileDialogs.h"
#include "host/HostObjectModel.h"
#include "platform/ClassRegistry.h"
#include "platform/MessageBoxes.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class QListWidget;
class QMenu;
class QTabWidget;

namespace tw::host {

class CodePane;

/// The stand-in development environment: code panes over source files, a File menu, an Edit
/// menu, a project panel and an Add-Ins menu with the Add-In Manager. Loads every ticked add-in
/// when it is created and unloads them when it closes.
class HostWindow : public QMainWindow, private CodeContextSource {
    Q_OBJECT
public:
    explicit HostWindow(const ClassRegistry& registry, MessageBoxes& boxes, QWidget* parent = nullptr);
    ~HostWindow() override;

    /// Opens the Add-In Manager (window-modal; returns at once).
    void openAddInManager();
    /// Writes the ticks that changed to VB.INI, then loads the ticked and unloads the unticked.
    void applyAddInChoices(const std::vector<AddInEntry>& entries);
    bool isLoaded(const QString& progId) const { return m_loader->isLoaded(progId); }

    /// The dialogs File, Open… and Save As… ask; the real ones unless a test gives others.
    void setFileDialogs(FileDialogs& dialogs) { m_dialogs = &dialogs; }

    /// Opens a source file in a code pane of its own (or shows the pane that has it), or a project
    /// file (.vbp) in the project panel. A file that cannot be read is reported; returns false.
    bool openFile(const QString& path);
    /// A new, empty code pane.
    void newFile();
    /// Saves the active pane to its file, asking for a name when it has none. False when nothing
    /// was saved (cancelled or failed; a failure is reported).
    bool save();
    /// Saves the active pane under that name.
    bool saveAs(const QString& path);
    /// Puts the handler text of the clipboard into its procedure, as one undo step: the procedure
    /// of the row the add-in stored with that text, else the procedure under the caret. Refuses
    /// with a message and changes nothing when it cannot, or when the row's procedure is not in
    /// the file.
    void insertErrorHandler();

    CodePane* activePane() const;
    /// The name of the open project; empty when none is open.
    QString projectName() const override { return m_projectName; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString activeFile() const override;
    std::optional<vbext::CodeProcedure> procedureAtCaret() const override;
    void handlerCopied(const vbext::CopiedHandler& handler) override { m_copiedHandler = handler; }

    CodePane* addPane();
    void openProject(const QString& path, const QByteArray& bytes);
    bool saveTo(CodePane* pane, const QString& path);
    /// Asks about each pane with unsaved changes; false when the user keeps the window open.
    bool mayClose();
    void updateTitle();
    void rememberRecent(const QString& path);
    void fillRecentMenu();

    MessageBoxes& m_boxes;
    QtFileDialogs m_qtDialogs;
    FileDialogs* m_dialogs = &m_qtDialogs;
    QTabWidget* m_panes;
    QListWidget* m_members;
    QMenu* m_recentMenu;
    QMenu* m_addInsMenu;
    QString m_projectPath;
    QString m_projectName;
    /// What the add-in last stored: Insert puts exactly that text into its procedure.
    std::optional<vbext::CopiedHandler> m_copiedHandler;
    std::shared_ptr<HostApplication> m_application;
    std::unique_ptr<AddInLoader> m_loader;
};

} // namespace tw::host
