#include "ui/RecordGrid.h"

#include <QHeaderView>

namespace tw {

void setUpDataGrid(QTableView& grid) {
    grid.verticalHeader()->hide();
    // One line of text per row, as dense as the rest of the window.
    grid.verticalHeader()->setMinimumSectionSize(grid.fontMetrics().height() + 2);
    grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 4);
    grid.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid.horizontalHeader()->setTextElideMode(Qt::ElideRight);
    grid.setWordWrap(false);
    grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid.setTabKeyNavigation(false);
    grid.setFrameStyle(QFrame::Box | QFrame::Plain);
    grid.setFocusPolicy(Qt::StrongFocus);
}

RecordGrid::RecordGrid(QWidget* parent) : QTableView(parent) {
    setUpDataGrid(*this);
}

} // namespace tw
