#pragma once

#include <QTableView>

namespace tw {

/// Gives a grid of the main window its look: no record selectors, one line of column headers,
/// scroll bars as needed, Tab leaving the grid rather than moving between cells.
void setUpDataGrid(QTableView& grid);

/// The record list of the main window (DBGrid1).
class RecordGrid : public QTableView {
    Q_OBJECT
public:
    explicit RecordGrid(QWidget* parent = nullptr);
};

} // namespace tw
