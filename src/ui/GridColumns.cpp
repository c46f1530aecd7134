/*
 * Defines the columns of the record list and the error catalogue, and sizes a table view's columns
 * to match such a list. Widths are kept in twips and become pixels only in fitColumns, at the
 * grid's own resolution. Entry i of a list is applied to section i of the grid, so the list and
 * the model's columns must be in the same order.
 */
#include "ui/GridColumns.h"

#include "catalogue/VBErrorCatalogue.h"
#include "ui/Twips.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace tw {

// The widths add up to 9240 twips, as do those of catalogueColumns: 616 pixels at 96 dpi, where a
// pixel is 15 twips.
std::vector<GridColumn> recordListColumns() {
    return {
        {QStringLiteral("Error#"), QStringLiteral("CustErrNum"), 570, Qt::AlignRight},
        {QStringLiteral("Function/Sub"), QStringLiteral("CustFunctionName"), 1395, Qt::AlignLeft},
        {QStringLiteral("Error Statement"), QStringLiteral("CustErrStmt"), 1545, Qt::AlignLeft},
        {QStringLiteral("Handler"), QStringLiteral("CustErrHandler"), 1320, Qt::AlignLeft},
        {QStringLiteral("Message Box Message"), QStringLiteral("CustErrMB1"), 2295, Qt::AlignLeft},
        {QStringLiteral("Type"), QStringLiteral("CustErrMB2"), 420, Qt::AlignRight},
        {QStringLiteral("MsgBox Title"), QStringLiteral("CustErrMB3"), 1695, Qt::AlignLeft},
    };
}

GridPermissions recordListPermissions() {
    return {true, true, true};
}

std::vector<GridColumn> catalogueColumns() {
    return {
        {QStringLiteral("VBErrors"), kVBErrorCodeField, 720, Qt::AlignRight},
        {QStringLiteral("VBErrorText"), kVBErrorTextField, 8520, Qt::AlignLeft},
    };
}

GridPermissions cataloguePermissions() {
    return {true, false, false};
}

namespace {

// A caption 60 pixels wide in bold, with a margin of 4, needs 60 + 8 + 2 = 70 pixels.
int boldCaptionWidth(const QHeaderView& header, const QString& caption) {
    QFont bold = header.font();
    bold.setBold(true);
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    // The margin on each side, and the section's frame line.
    return QFontMetrics(bold, &header).horizontalAdvance(caption) + 2 * margin + 2;
}

// Works from the row count and default row height, not from the scroll bar's present state, which
// may lag until the view is laid out. With a height of 200, a frame of 1 and a header of 24 there
// is room for 174 pixels: 7 rows of 22 fit, 8 take 176 and need the bar.
bool rowsNeedVerticalBar(const QTableView& grid) {
    const QAbstractItemModel* model = grid.model();
    if (model == nullptr) {
        return false;
    }
    const int room = grid.height() - 2 * grid.frameWidth() - grid.horizontalHeader()->sizeHint().height();
    return model->rowCount() * grid.verticalHeader()->defaultSectionSize() > room;
}

} // namespace

void fitColumns(QTableView& grid, const std::vector<GridColumn>& columns) {
    if (columns.empty()) {
        return;
    }
    const QHeaderView& header = *grid.horizontalHeader();
    int room = grid.width() - 2 * grid.frameWidth();
    if (grid.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && rowsNeedVerticalBar(grid)) {
        room -= grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid.verticalScrollBar());
    }
    const int dpi = grid.logicalDpiX();
    const std::size_t last = columns.size() - 1;
    int used = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // The floor for every column, whatever its twips say: the largest of the header's minimum,
        // its size hint and the bold caption.
        const int least = std::max({header.minimumSectionSize(), header.sectionSizeHint(static_cast<int>(i)),
                                    boldCaptionWidth(header, columns[i].caption)});
        int width = std::max(least, twipsToPixels(columns[i].widthTwips, dpi));
        if (i == last) {
            // Replaces the twips width, so the last column may also shrink. With room 600 and 480
            // used it gets 120; with 560 used and a floor of 70 it gets 70, and the total exceeds
            // the room.
            width = std::max(least, room - used);
        }
        grid.setColumnWidth(static_cast<int>(i), width);
        // Adds the width actually set, so columns widened to their floor reduce what is left for
        // the last one.
        used += width;
    }
}

} // namespace tw
