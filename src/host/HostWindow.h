#pragma once

#include "host/AddInEntries.h"
#include "host/AddInLoader.h"
#include "platform/ClassRegistry.h"
#include "platform/MessageBoxes.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class QMenu;
class QPlainTextEdit;

namespace tw::host {

class HostApplication;

/// The stand-in development environment: a code pane, a File menu and an Add-Ins menu with the
/// Add-In Manager. Loads every ticked add-in when it is created and unloads them when it closes.
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostWindow(const ClassRegistry& registry, MessageBoxes& boxes, QWidget* parent = nullptr);
    ~HostWindow() override;

    /// Opens the Add-In Manager (window-modal; returns at once).
    void openAddInManager();
    /// Writes the ticks that changed to VB.INI, then loads the ticked and unloads the unticked.
    void applyAddInChoices(const std::vector<AddInEntry>& entries);
    bool isLoaded(const QString& progId) const { return m_loader->isLoaded(progId); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MessageBoxes& m_boxes;
    QPlainTextEdit* m_codePane;
    QMenu* m_addInsMenu;
    std::shared_ptr<HostApplication> m_application;
    std::unique_ptr<AddInLoader> m_loader;
};

} // namespace tw::host
