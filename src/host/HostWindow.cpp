#include "host/HostWindow.h"

#include "host/AddInManagerDialog.h"
#include "host/HostObjectModel.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPlainTextEdit>

#include <algorithm>

namespace tw::host {

HostWindow::HostWindow(const ClassRegistry& registry, MessageBoxes& boxes, QWidget* parent)
    : QMainWindow(parent), m_boxes(boxes), m_codePane(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("hostWindow"));
    setWindowTitle(kHostTitle + QStringLiteral(" - Trapwise host"));
    resize(900, 600);

    m_codePane->setObjectName(QStringLiteral("codePane"));
    m_codePane->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    m_codePane->setFont(mono);
    setCentralWidget(m_codePane);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("menuFile"));
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("actionExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    m_addInsMenu = menuBar()->addMenu(QStringLiteral("&Add-Ins"));
    m_addInsMenu->setObjectName(QStringLiteral("menuAddIns"));
    QAction* manager = m_addInsMenu->addAction(QStringLiteral("Add-In &Manager..."));
    manager->setObjectName(QStringLiteral("actionAddInManager"));
    connect(manager, &QAction::triggered, this, &HostWindow::openAddInManager);
    m_addInsMenu->addSeparator();

    m_application = std::make_shared<HostApplication>(m_addInsMenu, m_boxes);
    m_loader = std::make_unique<AddInLoader>(registry, m_boxes, m_application);
    for (const auto& entry : readAddInEntries()) {
        if (entry.ticked) {
            m_loader->load(entry.progId);
        }
    }
}

HostWindow::~HostWindow() {
    // While the menu still exists, so that DisconnectAddIn finds its line.
    m_loader->unloadAll(kModeHostShutdown);
}

void HostWindow::openAddInManager() {
    auto* dialog = new AddInManagerDialog(readAddInEntries(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { applyAddInChoices(dialog->entries()); });
    dialog->open();
}

void HostWindow::applyAddInChoices(const std::vector<AddInEntry>& entries) {
    std::vector<AddInEntry> stored = readAddInEntries();
    for (const auto& entry : entries) {
        const auto was = std::find_if(stored.begin(), stored.end(), [&](const AddInEntry& e) {
            return e.progId.compare(entry.progId, Qt::CaseInsensitive) == 0;
        });
        if ((was == stored.end() || was->ticked != entry.ticked) && !writeAddInTick(entry.progId, entry.ticked)) {
            m_boxes.MsgBox(QStringLiteral("The choice for \"%1\" could not be saved in VB.INI.").arg(entry.progId), 48,
                           kHostTitle);
        }
        if (entry.ticked) {
            m_loader->load(entry.progId);
        } else {
            m_loader->unload(entry.progId, kModeUserClosed);
        }
    }
}

void HostWindow::closeEvent(QCloseEvent* event) {
    m_loader->unloadAll(kModeHostShutdown);
    QMainWindow::closeEvent(event);
}

} // namespace tw::host
