#pragma once
// The arrangements of the "Окно" menu that QMdiArea lacks: its own tiling is a grid,
// while the menu offers full-width windows one under another and full-height windows
// side by side, and lining up the minimised windows.

#include <QMdiArea>

namespace larderix {

// The windows that are not minimised, each restored, in the area's stacking order
// (front first): Qt::Vertical stacks them one under another across the whole width,
// Qt::Horizontal puts them side by side across the whole height.
void TileSubWindows(QMdiArea& Area, Qt::Orientation Orientation);

// Lines up the minimised windows along the bottom of the area, left to right.
void ArrangeMinimizedSubWindows(QMdiArea& Area);

}  // namespace larderix
