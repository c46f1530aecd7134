/*
 * Turns what the user does in the main window into calls on the handler, project and catalogue
 * functions. Edits of the boxes and options flow through signals into the working record reached
 * through m_ctx, and the delete and save commands work from that same context. Three data sources
 * feed the record list, the project box and the catalogue grid. Where signals do not suffice,
 * eventFilter() picks out key, focus and mouse events for the project box and the record list. The
 * constructor makes the connections, and load() then fills the window.
 */
#include "ui/FrmMainBehaviour.h"

#include "builder/DeleteRecord.h"
#include "builder/LoadRecord.h"
#include "builder/ProjectBox.h"
#include "builder/SaveHandler.h"
#include "builder/WorkingRecord.h"
#include "core/HandlerSnippet.h"
#include "core/NumberOnce.h"
#include "platform/ErrorNumberRange.h"
#include "ui/CompactRepair.h"
#include "ui/DataSourceModel.h"
#include "ui/GridColumns.h"
#include "ui/HostContextPrefill.h"
#include "ui/Icons.h"
#include "ui/ProjectListModel.h"
#include "ui/StorePaths.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableView>

#include <algorithm>

namespace tw {

namespace {

// Maps the listed keys to the keycode constants and passes any other key's Qt value through, so
// Qt::Key_A stays 65. Shift+Tab reaches Qt as Key_Backtab and the keypad's Enter as Key_Enter,
// hence the paired cases.
int vbKeyCode(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Backspace:
        return keycode::Backspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return keycode::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return keycode::Enter;
    case Qt::Key_Shift:
        return keycode::Shift;
    case Qt::Key_Control:
        return keycode::Control;
    case Qt::Key_Alt:
        return keycode::Alt;
    case Qt::Key_CapsLock:
        return keycode::CapsLock;
    case Qt::Key_Delete:
        return keycode::Delete;
    default:
        return qtKey;
    }
}

void applyColumns(QTableView* grid, const DataSourceModel& model) {
    fitColumns(*grid, model.columns());
}

} // namespace

// The window's controls must exist already, because the grids and the gauge are looked up by name.
// Members are initialised in the order the header declares them: m_sources needs the three data
// sources, m_ctx needs m_view and m_sources, and m_catalogue needs m_catalogueWindow. Reordering
// the declarations would hand out members not yet built.
FrmMainBehaviour::FrmMainBehaviour(QWidget* window, AppContext context)
    : QObject(window), m_window(window), m_app(context), m_data1(new DataSource(QStringLiteral("Data1"), this)),
      m_data2(new DataSource(QStringLiteral("Data2"), this)),
      m_data3(new DataSource(QStringLiteral("Data3"), this)), m_sources{*m_data1, *m_data2, *m_data3},
      m_view(window), m_ctx{context.state, m_view, m_sources, context.boxes, context.clipboard},
      m_projectList(new ProjectListModel(*m_data2, this)),
      m_recordModel(new DataSourceModel(*m_data1, recordListColumns(), recordListPermissions(), this)),
      m_catalogueModel(new DataSourceModel(*m_data3, catalogueColumns(), cataloguePermissions(), this)),
      m_grid1(window->findChild<QTableView*>(QStringLiteral("DBGrid1"))),
      m_grid2(window->findChild<QTableView*>(QStringLiteral("DBGrid2"))),
      m_gauge(window->findChild<QProgressBar*>(QStringLiteral("Gauge1"))), m_catalogue{context.state.store,
                                                                                       m_catalogueWindow, context.boxes,
                                                                                       m_mouse} {
    // The catalogue always shows the whole table.
    m_data3->setRecordSource(engine::Query::wholeTable(kVBErrorsTable));
    connectRules();
    connectProjectBox();
    connectGrids();
    connectMenus();
}

FrmMainBehaviour::~FrmMainBehaviour() = default;

// The boxes got their starting text before connectRules() began to listen, so the record has to
// take the window's state here first. The store's paths are set before the project list and the
// catalogue are read.
void FrmMainBehaviour::load() {
    takeWindowState(m_ctx);
    SetDatabasePaths(m_ctx.state.store, m_sources, m_app.boxes);
    LoadProjectList(m_sources, m_app.boxes);
    try {
        m_data3->Refresh();
    } catch (const Failure&) {
        // Outside any command a data source that cannot connect simply shows nothing.
    }
    // Without a host callback CaretProcedure is emptied. The shared pointer lives until the end of
    // the statement, which covers the whole call.
    m_ctx.state.CaretProcedure = m_app.host ? prefillFromHost(m_view, m_app.host().get()) : std::nullopt;
}

void FrmMainBehaviour::connectRules() {
    for (const Box box : {Box::txtCustFunctionName, Box::txtCustErrNum, Box::txtCustErrStmt, Box::txtCustErrHandler,
                          Box::txtCustErrMB3}) {
        auto* edit = static_cast<QLineEdit*>(m_view.boxWidget(box));
        connect(edit, &QLineEdit::textChanged, this,
                [this, box](const QString& text) { applyTextRule(m_ctx.record(), box, text); });
    }
    auto* message = static_cast<QPlainTextEdit*>(m_view.boxWidget(Box::txtCustErrMB1));
    connect(message, &QPlainTextEdit::textChanged, this,
            [this, message] { applyTextRule(m_ctx.record(), Box::txtCustErrMB1, message->toPlainText()); });
    for (int n = 1; n <= kOptionCount; ++n) {
        connect(m_view.option(n), &QRadioButton::toggled, this, [this, n](bool checked) {
            // Switching from option 2 to option 3 makes both emit toggled; the check lets just
            // option 3 apply its rule.
            if (checked) {
                applyOptionRule(m_ctx, n);
            }
        });
    }
}

void FrmMainBehaviour::connectProjectBox() {
    QComboBox* box = m_view.projectBox();
    // Without its completer first, the box does not hand the new list to a completer it drops.
    box->setCompleter(nullptr);
    box->setModel(m_projectList);
    box->setInsertPolicy(QComboBox::NoInsert);
    connect(box, &QComboBox::editTextChanged, this, [this] { ProjectBoxChanged(m_ctx); });
    connect(m_data2, &DataSource::refreshed, this, &FrmMainBehaviour::refillProjectList);
    m_projectBox = box;
    m_projectEdit = box->lineEdit();
    box->installEventFilter(this);
    box->lineEdit()->installEventFilter(this);
}

void FrmMainBehaviour::refillProjectList() {
    // Refilling the list must not change what the user has typed.
    QComboBox* box = m_view.projectBox();
    const QString text = box->currentText();
    const QSignalBlocker block(box);
    m_projectList->reload();
    // Selecting no entry also empties the edit text, so the saved text is put back after it.
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

void FrmMainBehaviour::connectGrids() {
    // Runs when the model asks, so it follows the current record source. The first query parameter
    // is taken as the project: with "Alpha" there, a new row starts with Project set to Alpha.
    // With no source or no parameters there are no defaults.
    m_recordModel->setNewRowDefaults([this] {
        std::vector<std::pair<QString, Variant>> defaults;
        const auto& source = m_data1->RecordSource();
        if (source && !source->params.empty()) {
            defaults.emplace_back(QStringLiteral("Project"), source->params.front());
        }
        return defaults;
    });
    // The grid skips the window's checks, but never gives a project's number to a second row.
    m_recordModel->setWriteGuard([](engine::Database& db, const GridRowWrite& w, const std::function<void()>& store) {
        const QString numberField = QStringLiteral("CustErrNum");
        // A new row, or an edit of CustErrNum in any letter case, goes through
        // storeHoldingNumberOnce(); an edit of another field calls store directly.
        if (!w.adding && w.field.compare(numberField, Qt::CaseInsensitive) != 0) {
            store();
            return;
        }
        storeHoldingNumberOnce(db, w.row.Field(QStringLiteral("Project")), w.row.Field(numberField), w.before, store);
    });
    m_grid1->setModel(m_recordModel);
    m_grid2->setModel(m_catalogueModel);
    applyColumns(m_grid1, *m_recordModel);
    m_grid2->installEventFilter(this);
    connect(m_recordModel, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns(m_grid1, *m_recordModel);
        // A refreshed list starts at its first row, as its recordset does; rows further down are
        // read only when scrolled to.
        m_grid1->scrollToTop();
    });
    connect(m_catalogueModel, &QAbstractItemModel::modelReset, this, &FrmMainBehaviour::fitCatalogue);
    connect(m_recordModel, &DataSourceModel::writeFailed, this, &FrmMainBehaviour::showGridWriteFailure);
    connect(m_catalogueModel, &DataSourceModel::writeFailed, this, &FrmMainBehaviour::showGridWriteFailure);
    m_grid1Viewport = m_grid1->viewport();
    // Mouse events of an item view arrive at its viewport and key presses at the view itself, so
    // the record list is filtered at both.
    m_grid1->viewport()->installEventFilter(this);
    m_grid1->installEventFilter(this);
}

void FrmMainBehaviour::fitCatalogue() {
    // Its columns depend only on its rows and its room, so a hidden catalogue waits until it shows.
    if (m_grid2->isVisible()) {
        applyColumns(m_grid2, *m_catalogueModel);
    } else {
        // Several resets while hidden cost one fit: the flag stays set until eventFilter() sees
        // the grid's Show event. It starts out true, so the first show fits the columns even if no
        // reset came before.
        m_catalogueFitDue = true;
    }
}

void FrmMainBehaviour::showGridWriteFailure(const QString& message) {
    m_app.boxes.MsgBox(message, style::MissingInput, kAppTitle);
}

void FrmMainBehaviour::connectMenus() {
    auto action = [this](const char* name) { return m_window->findChild<QAction*>(QString::fromLatin1(name)); };
    if (QAction* a = action("mnuDelete")) {
        connect(a, &QAction::triggered, this, [this] { DeleteErrorRecord(m_ctx); });
    }
    if (QAction* a = action("mnuSaveCopyExit")) {
        connect(a, &QAction::triggered, this, [this] {
            // The window closes only after a save; after a failure it keeps what the user typed.
            if (SaveCopyHandler(m_ctx) == SaveOutcome::Saved) {
                // Comes before close(), because FrmMain is deleted after closing and takes this
                // child object with it.
                tellHostOfTheCopiedHandler();
                m_window->close();
            }
        });
    }
    if (QAction* a = action("mnuViewVBErrors")) {
        connect(a, &QAction::triggered, this, &FrmMainBehaviour::showCatalogue);
    }
    if (QAction* a = action("mnuGetVBErrors")) {
        connect(a, &QAction::triggered, this, [this] { GetVBErrors(m_catalogue); });
    }
    if (QAction* a = action("mnuDeleteVBErrors")) {
        connect(a, &QAction::triggered, this, [this] { DeleteVBErrors(m_catalogue); });
    }
    if (QAction* a = action("mnuCompactRepair")) {
        connect(a, &QAction::triggered, this,
                [this] { CompactRepairDatabase(m_ctx.state.store, m_sources, m_app.boxes, m_mouse); });
    }
}

void FrmMainBehaviour::tellHostOfTheCopiedHandler() {
    const std::shared_ptr<vbext::Application> host = m_app.host ? m_app.host() : nullptr;
    if (host && m_ctx.state.SavedHandler) {
        host->HandlerCopied(*m_ctx.state.SavedHandler);
    }
}

void FrmMainBehaviour::showCatalogue() {
    m_grid1->setVisible(false);
    m_grid2->setVisible(true);
}

void FrmMainBehaviour::CatalogueWindow::setGaugeVisible(bool visible) {
    m_owner.m_gauge->setVisible(visible);
}

void FrmMainBehaviour::CatalogueWindow::setGaugeValue(int value) {
    m_owner.m_gauge->setValue(value);
    // repaint() draws at once instead of waiting for the event loop, so the gauge moves while a
    // command is still running.
    m_owner.m_gauge->repaint();
}

void FrmMainBehaviour::CatalogueWindow::showCatalogue() {
    m_owner.showCatalogue();
}

void FrmMainBehaviour::CatalogueWindow::refreshCatalogue() {
    m_owner.m_data3->Refresh();
}

// Returning true stops the event before the widget sees it. Mouse events of the record list are
// merely observed, so the grid still selects cells, whereas a Delete key that was dealt with is
// swallowed.
bool FrmMainBehaviour::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_projectBox || watched == m_projectEdit) {
        return projectBoxEvent(watched == m_projectBox, event) || QObject::eventFilter(watched, event);
    }
    if (watched == m_grid2 && event->type() == QEvent::Show && m_catalogueFitDue) {
        m_catalogueFitDue = false;
        applyColumns(m_grid2, *m_catalogueModel);
    } else if (watched == m_grid1Viewport) {
        recordListMouseEvent(event);
    } else if (watched == m_grid1 && event->type() == QEvent::KeyPress &&
               recordListKeyPress(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool FrmMainBehaviour::projectBoxEvent(bool onBox, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!onBox) {
            return false;
        }
        m_projectKeys.pressed(*key, m_view.projectBox()->hasFocus());
        if (vbKeyCode(key->key()) == keycode::Enter) {
            ProjectBoxKeyPress(m_ctx, keycode::Enter);
            return true;
        }
        return false;
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The release of a key pressed elsewhere (the Tab or Enter that brought the focus here)
        // is no key of the type-ahead.
        if (onBox && m_projectKeys.released(*key)) {
            ProjectBoxKeyRelease(m_ctx, vbKeyCode(key->key()));
        }
        return false;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        if (onBox) {
            // A key still held when the focus moves is released elsewhere; forgetting it keeps a
            // later release from matching an old press.
            m_projectKeys.clear();
        }
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The list dropping down, Alt reaching for the menu bar or another program taking the
        // screen is no visit to the box.
        if (onBox && reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason &&
            reason != Qt::ActiveWindowFocusReason) {
            ProjectBoxFocusChanged(m_ctx);
        }
        return false;
    }
    case QEvent::MouseButtonDblClick:
        ProjectBoxDoubleClick(m_ctx);
        return true;
    default:
        return false;
    }
}

// A press on a data row arms the drag, the first move starts it and the release ends it. Qt sends
// moves and the release to the widget where the button went down, so a drop on another box arrives
// here too, and its position is taken in screen coordinates.
void FrmMainBehaviour::recordListMouseEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        gridMousePress(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::MouseMove:
        gridMouseMove();
        break;
    case QEvent::MouseButtonRelease:
        gridMouseRelease(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        break;
    default:
        break;
    }
}

// Acts on Delete with a data row current; other keys, and Delete on the line for a new row, return
// false and go on to the grid. After the question the key is used up whatever the answer. No is
// the default button, so a stray Enter deletes nothing.
bool FrmMainBehaviour::recordListKeyPress(const QKeyEvent& key) {
    const QModelIndex current = m_grid1->currentIndex();
    if (key.key() != Qt::Key_Delete || !current.isValid() || m_recordModel->isNewRowLine(current.row())) {
        return false;
    }
    if (m_app.boxes.MsgBox(QStringLiteral("Delete the selected row of the record list?"),
                           style::YesNo + style::Question + style::DefaultButton2, kAppTitle) == answer::Yes) {
        m_recordModel->removeRow(current.row());
    }
    return true;
}

void FrmMainBehaviour::gridMousePress(const QPoint& pos) {
    const int row = m_grid1->rowAt(pos.y());
    if (row < 0 || row >= m_recordModel->dataRowCount()) {
        return; // no data row under the pointer: nothing to drag
    }
    const QModelIndex cell = m_recordModel->index(row, 0);
    bool ok = false;
    const qlonglong value = m_recordModel->data(cell, Qt::EditRole).toLongLong(&ok);
    // A text that is no number sets ok to false. The range is tested before the value is narrowed
    // to 16 bits, where 70000 would turn into 4464.
    if (!ok || value < kLowestNumber || value > kFirstNumber) {
        return;
    }
    m_dragArmed = true;
    m_draggedErrNum = static_cast<std::int16_t>(value);
}

void FrmMainBehaviour::gridMouseMove() {
    if (m_dragArmed) {
        // Disarming on the first move lets the later ones pass without effect, so one override
        // cursor is set and the single restore on release matches it. Override cursors stack, and
        // a second one would remain.
        m_dragArmed = false;
        m_dragging = true;
        QApplication::setOverrideCursor(handDragCursor());
    }
}

void FrmMainBehaviour::gridMouseRelease(const QPoint& globalPos) {
    m_dragArmed = false;
    if (!m_dragging) {
        return;
    }
    m_dragging = false;
    QApplication::restoreOverrideCursor();
    QWidget* target = m_view.boxWidget(Box::txtCustErrNum);
    // The screen position is mapped into the box: for a box 100 pixels wide at x 400, a release at
    // 450 becomes 50 and counts, while one at 510 becomes 110 and misses. A miss, or a hidden box,
    // drops nothing.
    if (target->isVisible() && target->rect().contains(target->mapFromGlobal(globalPos))) {
        DropOnErrNum(m_ctx, m_draggedErrNum);
    }
}

} // namespace tw
