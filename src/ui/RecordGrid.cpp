#include "ui/RecordGrid.h"

#include <QHeaderView>

namespace tw {

void setUpDataGrid(QTableView& grid) {
    grid.verticalHeader()->hide();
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
