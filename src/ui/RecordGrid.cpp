#include "ui/RecordGrid.h"

#include <QHeaderView>
#include <QMouseEvent>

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

void RecordGrid::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() != Qt::NoButton) {
        // The view would select every cell between the press and the pointer, and keep them
        // selected after the drop.
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

} // namespace tw
