/*
 * Runs a tabbed editor window whose Add-Ins menu is shared with loaded add-ins. Opening goes
 * through one routine that fills a code pane or, for a .vbp path, the project panel; both save
 * commands end in one routine that encodes, writes and only then updates the pane. Inserting a
 * handler first computes a plan from the document's lines and edits the document afterwards, so a
 * refusal leaves the text as it was. The constructor creates the add-in objects last, because they
 * are handed the finished menu and the window itself.
 */
#include "host/HostWindow.h"

#include "core/TemplateInsertion.h"
#include "host/AddInManagerDialog.h"
#include "host/CodePane.h"
#include "host/EditableFile.h"
#include "host/RecentFiles.h"
#include "platform/Failure.h"
#include "vbsource/AtomicSave.h"
#include "vbsource/HandlerInsertion.h"
#include "vbsource/ModuleReader.h"
#include "vbsource/ProjectFile.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QTabWidget>
#include <QTextBlock>

#include <algorithm>

namespace tw::host {

using vbsource::planHandlerInsertion;
using vbsource::planHandlerInto;
using vbsource::Refusal;
using vbsource::saveFileAtomically;

namespace {

const QString kUntitled = QStringLiteral("Untitled");

QString displayName(const CodePane* pane) {
    return pane->filePath().isEmpty() ? kUntitled : QFileInfo(pane->filePath()).fileName();
}

// The index in the list equals the block number, so caret positions and planned edits count lines
// the same way in both. An empty document still has one block and gives one empty string.
QStringList linesOf(const QTextDocument& document) {
    QStringList lines;
    for (QTextBlock b = document.firstBlock(); b.isValid(); b = b.next()) {
        lines << b.text();
    }
    return lines;
}

/// Where a template's handler goes in the copied row's procedure; a kept template that reads no
/// longer is refused with the place of its fault.
vbsource::HandlerPlan templatePlan(const QStringList& lines, int caret, const vbext::CopiedHandler& copied) {
    // The caller must have checked that a shape is present; insertErrorHandler comes here only
    // when it is.
    const vbext::CopiedTemplate& shape = *copied.shape;
    const auto parsed = HandlerTemplate::parse(shape.text);
    if (const auto* problem = std::get_if<TemplateProblem>(&parsed)) {
        return Refusal{QStringLiteral("The project's handler template is refused (%1); nothing was inserted.")
                           .arg(problem->text())};
    }
    HandlerFacts facts;
    facts.number = shape.number;
    facts.procedure = copied.procedure;
    facts.project = shape.project;
    facts.kind = shape.kind;
    facts.exit = shape.exit;
    facts.message = shape.message;
    facts.title = shape.title;
    facts.style = shape.style;
    return planTemplateHandlerInto(lines, copied.procedure, caret, copied.kind, std::get<HandlerTemplate>(parsed),
                                   facts);
}

/// Applies the edits as one step of the undo history, the last first so that each edit's line
/// number still holds when it is applied.
void applyEdits(QTextDocument& document, const std::vector<vbsource::TextEdit>& edits) {
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (auto e = edits.rbegin(); e != edits.rend(); ++e) {
        const QString added = e->newLines.join(QLatin1Char('\n'));
        // No old lines means a pure insertion in front of the given line; the added line break
        // pushes the existing line down.
        if (e->oldLines.isEmpty()) {
            const QTextBlock before = document.findBlockByNumber(e->line);
            if (before.isValid()) {
                cursor.setPosition(before.position());
                cursor.insertText(added + QLatin1Char('\n'));
            } else {
                // The line number lies past the last block, so the text is appended. The break
                // goes in front here, since the last line has none after it.
                cursor.movePosition(QTextCursor::End);
                cursor.insertText(QLatin1Char('\n') + added);
            }
            continue;
        }
        const QTextBlock first = document.findBlockByNumber(e->line);
        const QTextBlock last = document.findBlockByNumber(e->line + static_cast<int>(e->oldLines.size()) - 1);
        cursor.setPosition(first.position());
        // A block's length counts its separator. A six-character line at position 40 has length 7,
        // so the selection ends at 46 and the break before the following line survives.
        cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
        cursor.insertText(added);
    }
    cursor.endEditBlock();
}

} // namespace

// The message boxes are kept by reference and must outlive the window.
HostWindow::HostWindow(const ClassRegistry& registry, MessageBoxes& boxes, QWidget* parent)
    : QMainWindow(parent), m_boxes(boxes), m_panes(new QTabWidget(this)), m_members(new QListWidget(this)) {
    setObjectName(QStringLiteral("hostWindow"));
    resize(1000, 650);

    m_panes->setObjectName(QStringLiteral("codePanes"));
    m_panes->setDocumentMode(true);
    setCentralWidget(m_panes);
    connect(m_panes, &QTabWidget::currentChanged, this, &HostWindow::updateTitle);

    auto* dock = new QDockWidget(QStringLiteral("Project"), this);
    dock->setObjectName(QStringLiteral("projectPanel"));
    // The user can neither close, move nor float the panel, so openProject alone decides when it
    // appears.
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_members->setObjectName(QStringLiteral("projectMembers"));
    dock->setWidget(m_members);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->hide();
    // Enter, or a double-click; opening an open file only shows its pane, so both may come.
    const auto openMember = [this](QListWidgetItem* item) { openFile(item->data(Qt::UserRole).toString()); };
    connect(m_members, &QListWidget::itemActivated, this, openMember);
    connect(m_members, &QListWidget::itemDoubleClicked, this, openMember);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("menuFile"));
    // Passing the window as context ends the connection with it. An empty key sequence leaves the
    // action without a shortcut.
    const auto add = [this](QMenu* menu, const QString& text, const char* name, QKeySequence keys, auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(file, QStringLiteral("&New"), "actionNew", QKeySequence::New, [this] { newFile(); });
    add(file, QStringLiteral("&Open..."), "actionOpen", QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
        const QString folder = m_projectPath.isEmpty() ? QString() : QFileInfo(m_projectPath).absolutePath();
        // An empty path from either file dialog is taken as a cancelled choice.
        const QString path = m_dialogs->openFileName(this, folder);
        if (!path.isEmpty()) {
            openFile(path);
        }
    });
    add(file, QStringLiteral("&Save"), "actionSave", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save(); });
    add(file, QStringLiteral("Save &As..."), "actionSaveAs", QKeySequence(), [this] {
        if (CodePane* pane = activePane()) {
            const QString path = m_dialogs->saveFileName(this, pane->filePath());
            if (!path.isEmpty()) {
                saveAs(path);
            }
        }
    });
    file->addSeparator();
    m_recentMenu = file->addMenu(QStringLiteral("&Recent Files"));
    m_recentMenu->setObjectName(QStringLiteral("menuRecentFiles"));
    file->addSeparator();
    // Goes through closeEvent, so unsaved panes are asked about first.
    add(file, QStringLiteral("E&xit"), "actionExit", QKeySequence(), [this] { close(); });
    fillRecentMenu();

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("menuEdit"));
    add(edit, QStringLiteral("Insert Error &Handler"), "actionInsertErrorHandler",
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), [this] { insertErrorHandler(); });

    m_addInsMenu = menuBar()->addMenu(QStringLiteral("&Add-Ins"));
    // runInstallCheck looks this menu up by its object name and skips the manager entry by its
    // own, so a renaming has to be made there too.
    m_addInsMenu->setObjectName(QStringLiteral("menuAddIns"));
    QAction* manager = m_addInsMenu->addAction(QStringLiteral("Add-In &Manager..."));
    manager->setObjectName(QStringLiteral("actionAddInManager"));
    connect(manager, &QAction::triggered, this, &HostWindow::openAddInManager);
    m_addInsMenu->addSeparator();

    addPane();
    updateTitle();

    // The cast has to be written here: CodeContextSource is a private base, and the conversion
    // would not be accessible inside make_shared.
    m_application = std::make_shared<HostApplication>(m_addInsMenu, m_boxes, static_cast<CodeContextSource*>(this));
    m_loader = std::make_unique<AddInLoader>(registry, m_boxes, m_application);
    for (const auto& entry : readAddInEntries()) {
        if (entry.ticked) {
            m_loader->load(entry.progId);
        }
    }
}

// closeEvent has already unloaded the add-ins when the window was closed normally; this covers a
// window destroyed without closing. unloadAll must therefore bear a second call.
HostWindow::~HostWindow() {
    // While the menu still exists, so that DisconnectAddIn finds its line.
    m_loader->unloadAll(kModeHostShutdown);
    // The application object is shared with the loader and was given a pointer to this window, so
    // the link is cut while the window still exists.
    m_application->detachCode();
}

void HostWindow::openAddInManager() {
    auto* dialog = new AddInManagerDialog(readAddInEntries(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Only an accepted dialog changes anything. Its entries are read inside the signal, before the
    // deferred deletion that WA_DeleteOnClose asks for.
    connect(dialog, &QDialog::accepted, this, [this, dialog] { applyAddInChoices(dialog->entries()); });
    dialog->open();
}

void HostWindow::applyAddInChoices(const std::vector<AddInEntry>& entries) {
    // Read afresh so that the dialog's ticks are compared with what is stored now, not with what
    // the dialog started from.
    std::vector<AddInEntry> stored = readAddInEntries();
    for (const auto& entry : entries) {
        const auto was = std::find_if(stored.begin(), stored.end(), [&](const AddInEntry& e) {
            return e.progId.compare(entry.progId, Qt::CaseInsensitive) == 0;
        });
        // The write is attempted only for an unknown entry or a changed tick. When it fails the
        // user is told, but the add-in is still loaded or unloaded for this session.
        if ((was == stored.end() || was->ticked != entry.ticked) && !writeAddInTick(entry.progId, entry.ticked)) {
            m_boxes.MsgBox(QStringLiteral("The choice for \"%1\" could not be saved in VB.INI.").arg(entry.progId),
                           style::Exclamation, kHostTitle);
        }
        // Runs for unchanged entries as well, so load must accept an add-in that is already loaded
        // and unload one that is not.
        if (entry.ticked) {
            m_loader->load(entry.progId);
        } else {
            m_loader->unload(entry.progId, kModeUserClosed);
        }
    }
}

// Null when there is no current tab or it is not a code pane; callers have to check.
CodePane* HostWindow::activePane() const {
    return qobject_cast<CodePane*>(m_panes->currentWidget());
}

CodePane* HostWindow::addPane() {
    auto* pane = new CodePane(m_panes);
    // Typing, undoing or saving can flip the modified flag, and this is what brings the star in
    // the title up to date.
    connect(pane->document(), &QTextDocument::modificationChanged, this, &HostWindow::updateTitle);
    m_panes->setCurrentIndex(m_panes->addTab(pane, displayName(pane)));
    pane->setFocus();
    return pane;
}

void HostWindow::newFile() {
    addPane();
    updateTitle();
}

bool HostWindow::openFile(const QString& path) {
    // Made absolute at once, because openProject changes the current directory and a relative path
    // would then point elsewhere.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (int i = 0; i < m_panes->count(); ++i) {
        const auto* pane = qobject_cast<CodePane*>(m_panes->widget(i));
        // QFileInfo compares the files rather than the spelling of their paths. Unnamed panes are
        // left out, having no file to match.
        if (pane != nullptr && !pane->filePath().isEmpty() && QFileInfo(pane->filePath()) == QFileInfo(absolute)) {
            // The pane is shown as it stands, with its unsaved edits; the file is not read again.
            m_panes->setCurrentIndex(i);
            return true;
        }
    }
    QFile file(absolute);
    if (!file.open(QIODevice::ReadOnly)) {
        m_boxes.MsgBox(QStringLiteral("Could not open '%1': %2.").arg(path, file.errorString()), style::Critical,
                       kHostTitle);
        return false;
    }
    auto read = readEditable(file, path);
    if (const auto* refused = std::get_if<TooBigToEdit>(&read)) {
        m_boxes.MsgBox(refused->message, style::Critical, kHostTitle);
        return false;
    }
    const QByteArray bytes = std::get<QByteArray>(std::move(read));
    // The test ignores case, so ".VBP" counts too. A project fills the panel and takes no pane.
    if (absolute.endsWith(QStringLiteral(".vbp"), Qt::CaseInsensitive)) {
        openProject(absolute, bytes);
        rememberRecent(absolute);
        return true;
    }
    // A pristine new pane is taken over rather than left empty beside the file.
    CodePane* pane = activePane();
    // Modified is tested besides empty: a pane that was typed in and then cleared by hand still
    // has changes the user may want to undo.
    if (pane == nullptr || !pane->filePath().isEmpty() || pane->document()->isModified() ||
        !pane->document()->isEmpty()) {
        pane = addPane();
    }
    pane->loadBytes(absolute, bytes);
    m_panes->setTabText(m_panes->indexOf(pane), displayName(pane));
    m_panes->setTabToolTip(m_panes->indexOf(pane), absolute);
    pane->setFocus();
    rememberRecent(absolute);
    updateTitle();
    return true;
}

void HostWindow::openProject(const QString& path, const QByteArray& bytes) {
    // The parser gets only a view of the bytes, which stay alive in the caller for the whole call.
    const vbsource::Project project = vbsource::readProject(std::string_view(bytes.constData(), bytes.size()));
    m_projectPath = path;
    m_projectName = QString::fromLocal8Bit(project.name.data(), static_cast<qsizetype>(project.name.size()));
    // Also deletes the old items. Panes opened from an earlier project stay open.
    m_members->clear();
    const QDir dir = QFileInfo(path).absoluteDir();
    // As the environment it stands in for does: the add-in finds the project's own store and help
    // in the current directory.
    QDir::setCurrent(dir.absolutePath());
    for (const vbsource::ProjectMember& member : project.members) {
        const QString relative = QString::fromLocal8Bit(member.path.data(), static_cast<qsizetype>(member.path.size()));
        auto* item = new QListWidgetItem(relative, m_members);
        // The list shows the path as the project writes it, while the item carries the full one
        // that openMember reads. In /proj/app the member "../lib/A.bas" is stored as
        // /proj/lib/A.bas.
        item->setData(Qt::UserRole, QDir::cleanPath(dir.filePath(relative)));
    }
    if (auto* dock = findChild<QDockWidget*>(QStringLiteral("projectPanel"))) {
        dock->setWindowTitle(m_projectName.isEmpty() ? QStringLiteral("Project")
                                                     : QStringLiteral("Project - %1").arg(m_projectName));
        dock->show();
    }
    updateTitle();
}

bool HostWindow::save() {
    CodePane* pane = activePane();
    if (pane == nullptr) {
        return false;
    }
    QString path = pane->filePath();
    if (path.isEmpty()) {
        path = m_dialogs->saveFileName(this, QString());
        if (path.isEmpty()) {
            return false;
        }
    }
    return saveTo(pane, path);
}

bool HostWindow::saveAs(const QString& path) {
    CodePane* pane = activePane();
    return pane != nullptr && saveTo(pane, path);
}

// Encoding comes before writing, and the pane learns its new name only after the write succeeded.
// A failure at either step leaves the pane's name and modified state alone.
bool HostWindow::saveTo(CodePane* pane, const QString& path) {
    int badLine = 0;
    const auto bytes = pane->bytes(&badLine);
    if (!bytes) {
        // The path is filled in last, so that a "%1" inside it is not taken for a place marker by
        // a further arg.
        m_boxes.MsgBox(QStringLiteral("Line %1 holds a character that Windows-1252 cannot hold; '%2' was not saved.")
                           .arg(badLine)
                           .arg(path),
                       16, kHostTitle);
        return false;
    }
    try {
        saveFileAtomically(path, *bytes);
    } catch (const Failure& f) {
        m_boxes.MsgBox(f.text(), style::Critical, kHostTitle);
        return false;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    pane->savedAs(absolute);
    m_panes->setTabText(m_panes->indexOf(pane), displayName(pane));
    rememberRecent(absolute);
    updateTitle();
    return true;
}

void HostWindow::insertErrorHandler() {
    CodePane* pane = activePane();
    if (pane == nullptr) {
        return;
    }
    const QString clip = QGuiApplication::clipboard()->text();
    const QStringList lines = linesOf(*pane->document());
    const int caret = pane->textCursor().blockNumber();
    // A handler the add-in stored belongs to its row's procedure, wherever the caret is now.
    const bool copied = m_copiedHandler && m_copiedHandler->text == clip;
    // Other text goes by the caret alone. A stored handler with a shape is built anew from the
    // project's template, and one without a shape is inserted as the clipboard holds it; both go
    // to the stored procedure.
    const auto plan = !copied ? planHandlerInsertion(lines, caret, clip)
                      : m_copiedHandler->shape
                          ? templatePlan(lines, caret, *m_copiedHandler)
                          : planHandlerInto(lines, m_copiedHandler->procedure, caret, clip, m_copiedHandler->kind);
    if (const auto* refusal = std::get_if<Refusal>(&plan)) {
        m_boxes.MsgBox(refusal->message, style::Exclamation, kHostTitle);
        return;
    }
    applyEdits(*pane->document(), std::get<std::vector<vbsource::TextEdit>>(plan));
    // An accepted plan must hold at least one edit, since its front is read here. The first edit
    // is also the topmost, so the later ones did not shift its line number.
    pane->setTextCursor(
        QTextCursor(pane->document()->findBlockByNumber(std::get<std::vector<vbsource::TextEdit>>(plan).front().line)));
}

QString HostWindow::activeFile() const {
    const CodePane* pane = activePane();
    return pane ? pane->filePath() : QString();
}

std::optional<vbext::CodeProcedure> HostWindow::procedureAtCaret() const {
    const CodePane* pane = activePane();
    if (pane == nullptr) {
        return std::nullopt;
    }
    // Parses the pane's current text, unsaved edits included, on each call. The text is UTF-8
    // here, so the name is decoded as UTF-8 below.
    const QByteArray text = pane->toPlainText().toUtf8();
    const vbsource::Module module = vbsource::readModule(std::string_view(text.constData(), text.size()));
    const vbsource::Procedure* p = vbsource::procedureAtLine(module, pane->textCursor().blockNumber());
    if (p == nullptr) {
        return std::nullopt;
    }
    const std::string_view kind = vbsource::keywordOf(p->kind);
    return vbext::CodeProcedure{QString::fromLatin1(kind.data(), static_cast<qsizetype>(kind.size())),
                                QString::fromUtf8(p->name.data(), static_cast<qsizetype>(p->name.size()))};
}

bool HostWindow::mayClose() {
    for (int i = 0; i < m_panes->count(); ++i) {
        auto* pane = qobject_cast<CodePane*>(m_panes->widget(i));
        if (pane == nullptr || !pane->document()->isModified()) {
            continue;
        }
        // save() works on the active pane, so the pane being asked about has to be made current
        // first.
        m_panes->setCurrentIndex(i);
        const int a = m_boxes.MsgBox(QStringLiteral("Save changes to %1?").arg(displayName(pane)),
                                     style::YesNoCancel + style::Exclamation, kHostTitle);
        // Yes followed by a failed or cancelled save counts like Cancel, so no text is lost. No
        // moves on to the next pane.
        if (a == answer::Cancel || (a == answer::Yes && !save())) {
            return false;
        }
    }
    return true;
}

void HostWindow::closeEvent(QCloseEvent* event) {
    if (!mayClose()) {
        event->ignore();
        return;
    }
    // Comes after the questions, so a cancelled close leaves the add-ins running.
    m_loader->unloadAll(kModeHostShutdown);
    QMainWindow::closeEvent(event);
}

void HostWindow::updateTitle() {
    const QString base = kHostTitle + QStringLiteral(" - Trapwise host");
    CodePane* pane = activePane();
    // An untouched unnamed pane says nothing useful, so the project's name takes its place in the
    // title.
    if (pane == nullptr || (pane->filePath().isEmpty() && !pane->document()->isModified())) {
        setWindowTitle(m_projectName.isEmpty() ? base : m_projectName + QStringLiteral(" - ") + base);
        return;
    }
    // A modified Main.bas shows as "Main.bas*" both at the front of the title and on its tab.
    const QString mark = pane->document()->isModified() ? QStringLiteral("*") : QString();
    setWindowTitle(displayName(pane) + mark + QStringLiteral(" - ") + base);
    m_panes->setTabText(m_panes->indexOf(pane), displayName(pane) + mark);
}

void HostWindow::rememberRecent(const QString& path) {
    // A failed store is not reported. The menu is refilled from the file, so it shows what was
    // really kept.
    RecentFiles::add(path);
    fillRecentMenu();
}

void HostWindow::fillRecentMenu() {
    m_recentMenu->clear();
    const QStringList files = RecentFiles::read();
    for (int i = 0; i < files.size(); ++i) {
        // The digit after the ampersand is the access key: the newest file is "&1", the next "&2".
        QAction* a = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files.at(i)));
        a->setObjectName(QStringLiteral("actionRecent%1").arg(i + 1));
        // The lambda keeps its own copy, because the list is gone by the time the entry is chosen.
        const QString path = files.at(i);
        connect(a, &QAction::triggered, this, [this, path] { openFile(path); });
    }
    m_recentMenu->setEnabled(!files.isEmpty());
}

} // namespace tw::host
