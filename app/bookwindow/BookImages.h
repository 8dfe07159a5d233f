#pragma once
// The book window's own pictures, drawn once per process: the tree images (0 a closed
// section, 1 an open one, 2 to 6 a recipe rated 0 to 4), which the search results use
// too, and the signs of the rating box (0 to 4).

#include <QIcon>

namespace larderix {

inline constexpr int TreeViewImageCount = 7;
inline constexpr int SignImageCount = 5;
inline constexpr int BookImageSize = 16;

// The tree image of Index; an index outside the list gives no picture.
QIcon TreeViewImage(int Index);
QIcon SignImage(int Index);

}  // namespace larderix
