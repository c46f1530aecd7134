#pragma once

#include "ui/AppContext.h"

#include <QMainWindow>
#include <QPointer>

class QAction;

namespace tw {

class CentredPlacement;
class HelpViewer;

/// The main window as a frame: its controls in their places, the menus, the keyboard rules, the
/// help command and the About box. Every control and menu action carries its name as objectName.
/// The window deletes itself when closed; each opening builds it afresh.
class FrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmMain(AppContext context, QWidget* parent = nullptr);

    /// The menu action of that name (for a sub-menu, its menu action), or nullptr.
    QAction* action(const char* name) const;

    /// The control of that name and type, or nullptr.
    template <typename T> T* control(const char* name) const { return findChild<T*>(QLatin1String(name)); }

    AppContext& context() { return m_context; }

    /// Opens the help file of the current directory in the help viewer.
    void openHelp();
    /// Shows the About box modal; returns when it is closed.
    void showAbout();

signals:
    /// The window has been loaded: built and centred, about to be shown the first time.
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildMenus();

    AppContext m_context;
    CentredPlacement* m_placement;
    QPointer<HelpViewer> m_help;
    bool m_loaded = false;
};

} // namespace tw
