#pragma once
// The icon of book files: a closed book, drawn rather than shipped so that the
// program needs no resource files.

#include <QByteArray>

namespace larderix {

inline constexpr int kBookIconSize = 48;

// The icon as a PNG of kBookIconSize square.
QByteArray BookIconPng();

}  // namespace larderix
