#pragma once
// Where the application's small windows appear: centred over an area.

#include <QRect>
#include <QWidget>

namespace larderix {

// Moves Window's frame so that its centre is Area's.
void CentreWindow(QWidget& Window, const QRect& Area);
// Centres Window on the primary screen's free area.
void CentreOnScreen(QWidget& Window);

}  // namespace larderix
