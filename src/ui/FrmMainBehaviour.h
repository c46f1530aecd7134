#pragma once

#include "builder/HandlerContext.h"
#include "catalogue/VBErrorCatalogue.h"
#include "ui/AppContext.h"
#include "ui/DataSource.h"
#include "ui/FrmMainView.h"
#include "ui/OwnKeyPresses.h"
#include "ui/QtMousePointer.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>

class QKeyEvent;
class QProgressBar;
class QTableView;

namespace tw {

class DataSourceModel;
class ProjectListModel;

/// What the main window does: its data sources and grids, the rules that keep the working record
/// equal to the window, the project box, the drag from the record list and the menu commands.
/// A child of the window; the window's load runs load().
class FrmMainBehaviour : public QObject {
    Q_OBJECT
public:
    FrmMainBehaviour(QWidget* window, AppContext context);
    ~FrmMainBehaviour() override;

    /// The window's load after centring: the record takes the window's state, then the store's
    /// paths and the project list; the catalogue source runs last.
    void load();

    HandlerContext& handlerContext() { return m_ctx; }
    DataSource& Data1() { return *m_data1; }
    DataSource& Data2() { return *m_data2; }
    DataSource& Data3() { return *m_data3; }
    FrmMainView& view() { return m_view; }

    bool DragArmed() const { return m_dragArmed; }
    std::int16_t DraggedErrNum() const { return m_draggedErrNum; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectRules();
    void connectProjectBox();
    void connectGrids();
    void connectMenus();
    void refillProjectList();
    void showGridWriteFailure(const QString& message);
    void fitCatalogue();

    /// True when the event was the project box's own and goes no further.
    bool projectBoxEvent(bool onBox, QEvent* event);
    void recordListMouseEvent(QEvent* event);
    bool recordListKeyPress(const QKeyEvent& key);
    void gridMousePress(const QPoint& pos);
    void gridMouseMove();
    void gridMouseRelease(const QPoint& globalPos);

    QWidget* m_window;
    AppContext m_app;
    DataSource* m_data1;
    DataSource* m_data2;
    DataSource* m_data3;
    DataSources m_sources;
    FrmMainView m_view;
    HandlerContext m_ctx;
    ProjectListModel* m_projectList;
    DataSourceModel* m_recordModel;
    DataSourceModel* m_catalogueModel;
    QTableView* m_grid1;
    QTableView* m_grid2;
    // Compared by address only: events may still arrive while these widgets are being destroyed.
    const QObject* m_projectBox = nullptr;
    const QObject* m_projectEdit = nullptr;
    const QObject* m_grid1Viewport = nullptr;
    OwnKeyPresses m_projectKeys;

    /// The gauge and the grids, as the catalogue commands drive them.
    class CatalogueWindow : public CatalogueView {
    public:
        explicit CatalogueWindow(FrmMainBehaviour& owner) : m_owner(owner) {}
        void setGaugeVisible(bool visible) override;
        void setGaugeValue(int value) override;
        void showCatalogue() override;
        void refreshCatalogue() override;

    private:
        FrmMainBehaviour& m_owner;
    };
    void showCatalogue();
    /// Tells the environment which procedure the handler just put on the clipboard is for.
    void tellHostOfTheCopiedHandler();

    QProgressBar* m_gauge;
    CatalogueWindow m_catalogueWindow{*this};
    QtMousePointer m_mouse;
    CatalogueContext m_catalogue;

    // Set while the catalogue is hidden and its columns wait to be fitted to its rows.
    bool m_catalogueFitDue = true;
    bool m_dragArmed = false;
    bool m_dragging = false;
    std::int16_t m_draggedErrNum = 0;
};

} // namespace tw
