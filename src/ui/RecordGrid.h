#pragma once

#include <QTableView>

namespace tw {

/// Gives a grid of the main window its look: no record selectors, one line of column headers,
/// scroll bars as needed, Tab leaving the grid rather than moving between cells.
void setUpDataGrid(QTableView& grid);

/// The record list of the main window (DBGrid1). Moving the mouse with a button down drags a row
/// (the window's handlers see the moves): it selects no range of cells on the way.
class RecordGrid : public QTableView {
    Q_OBJECT
public:
    explicit RecordGrid(QWidget* parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace tw
