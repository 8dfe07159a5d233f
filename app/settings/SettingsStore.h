#pragma once
// The per-user settings store that older versions kept their settings in, and that
// the main window keeps its window and toolbar layout in: Qt's INI store of the
// organisation "Velmont soft" and the application "Larderix"
// ($XDG_CONFIG_HOME/Velmont soft/Larderix.ini). Qt fixes the store's folder at its
// first use in a process.

#include <memory>

#include <QSettings>

namespace larderix {

// Opens the store; every user of it opens it through here.
std::unique_ptr<QSettings> OpenSettingsStore();

}  // namespace larderix
