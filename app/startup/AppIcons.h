#pragma once
// The program's own icons, drawn rather than shipped so that the program needs no
// resource files: the icon of book files and the icon of the program itself.

#include <QByteArray>
#include <QIcon>

namespace larderix {

// Both icons are drawn on a square of this size.
inline constexpr int kAppIconSize = 48;

// The book files' icon as a PNG: a closed book.
QByteArray BookIconPng();
// The program's icon as a PNG: an open cookbook with a spoon.
QByteArray ProgramIconPng();
// The program's icon for its windows.
QIcon ProgramIcon();

}  // namespace larderix
