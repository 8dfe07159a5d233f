#pragma once
// The stored form of a toolbar layout under one key of a settings store:
//   State                      saveState's placement and visibility
//   Skin                       the skin's name
//   <name>                     an extra option of the main window (FixToolbars)
//   Items/<toolbar>            the toolbar's items in order: action names, "-" for a
//                              separator, "-blank" for a blank separator
//   DisplayMode/<toolbar>      0 to 3, toolbars of our class only
//   Shortcuts/<action>         a changed shortcut in portable text ("" for none)
// Toolbars and actions are named by their object names.

#include <QByteArray>
#include <QMap>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace plat {

// The extra options the main window stores beside the layout, by name.
using TCustomizerExtraOptions = QMap<QString, QString>;

struct TStoredToolbarLayout {
  QByteArray WindowState;
  QString Skin;
  TCustomizerExtraOptions ExtraOptions;
  QMap<QString, QStringList> Items;
  QMap<QString, QString> DisplayModes;  // as stored: the reader checks the range
  QMap<QString, QString> Shortcuts;
};

extern const char* const SeparatorName;
extern const char* const BlankSeparatorName;

// Replaces what the key held.
void WriteToolbarLayout(QSettings& Store, const QString& Key, const TStoredToolbarLayout& Layout);
TStoredToolbarLayout ReadToolbarLayout(QSettings& Store, const QString& Key);

}  // namespace plat
