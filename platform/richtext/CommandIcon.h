#pragma once
// The icon of a command: the desktop icon theme's icon of a freedesktop name, or, where
// the theme has none (or no theme is installed), a small drawn label, so that a
// toolbar button never shows an empty face.

#include <QIcon>
#include <QString>

namespace plat {

// The theme icon named ThemeName when the theme has it, else Label drawn on a tile.
// An empty ThemeName asks for the drawn label alone.
QIcon CommandIcon(const char* ThemeName, const QString& Label);

// Lets theme lookups fall back to a full-colour theme that the program's setup installs,
// for desktops whose own theme lacks a name or that have no theme at all.
void UseInstalledIconTheme();

}  // namespace plat
