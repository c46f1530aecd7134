#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace tw {

/// The program's icon: a stack of index cards with red tabs, 32 x 32 (and 16 x 16), 16 colours.
QIcon trapwiseIcon();

/// The hand shown while a row of the record grid is dragged, square, 32 or 16 pixels.
QPixmap handDragPixmap(int size);

/// The drag cursor of the record grid: the 32 x 32 hand, its hot spot at the finger tip.
QCursor handDragCursor();

/// The About box's picture, 60 x 35.
QPixmap aboutPicture();

} // namespace tw
