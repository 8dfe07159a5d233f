/*
 * Writes a stored layout as settings under one key and reads it back. Names and values are not
 * checked here; Load does that when it matches them to toolbars and commands.
 */
#include "platform/toolbar/ToolbarLayoutStore.h"

namespace plat {
namespace {

const QString StateKey = QStringLiteral("State");
const QString SkinKey = QStringLiteral("Skin");
const QString ItemsGroup = QStringLiteral("Items");
const QString DisplayModeGroup = QStringLiteral("DisplayMode");
const QString ShortcutsGroup = QStringLiteral("Shortcuts");

template <class T>
void WriteGroup(QSettings& Store, const QString& Group, const QMap<QString, T>& Values) {
  Store.beginGroup(Group);
  for (auto it = Values.begin(); it != Values.end(); ++it) Store.setValue(it.key(), it.value());
  Store.endGroup();
}

// A group that does not exist gives an empty map, which Load takes as nothing stored.
QMap<QString, QString> ReadTexts(QSettings& Store, const QString& Group) {
  QMap<QString, QString> values;
  Store.beginGroup(Group);
  for (const QString& name : Store.childKeys()) values[name] = Store.value(name).toString();
  Store.endGroup();
  return values;
}

}  // namespace

const char* const SeparatorName = "-";
const char* const BlankSeparatorName = "-blank";

void WriteToolbarLayout(QSettings& Store, const QString& Key, const TStoredToolbarLayout& Layout) {
  // Old entries must go first: a shortcut back at its default is not written, so its earlier value
  // would otherwise return at the next load.
  Store.remove(Key);
  Store.beginGroup(Key);
  Store.setValue(StateKey, Layout.WindowState);
  Store.setValue(SkinKey, Layout.Skin);
  // Extra options share a level with the state and the skin, so an option with either name is left
  // out rather than overwriting it.
  for (auto it = Layout.ExtraOptions.begin(); it != Layout.ExtraOptions.end(); ++it)
    if (it.key() != StateKey && it.key() != SkinKey) Store.setValue(it.key(), it.value());
  // A list of one is stored as a plain text and an empty one as nothing: the joined
  // form reads back the same in every case.
  Store.beginGroup(ItemsGroup);
  // "open", "-", "save" become "open - save"; an object name must hold no space, since the reader
  // splits there.
  for (auto it = Layout.Items.begin(); it != Layout.Items.end(); ++it)
    Store.setValue(it.key(), it.value().join(QLatin1Char(' ')));
  Store.endGroup();
  WriteGroup(Store, DisplayModeGroup, Layout.DisplayModes);
  WriteGroup(Store, ShortcutsGroup, Layout.Shortcuts);
  Store.endGroup();
}

TStoredToolbarLayout ReadToolbarLayout(QSettings& Store, const QString& Key) {
  TStoredToolbarLayout layout;
  Store.beginGroup(Key);
  layout.WindowState = Store.value(StateKey).toByteArray();
  layout.Skin = Store.value(SkinKey).toString();
  // childKeys lists only the direct keys, so the contents of the three groups do not turn up as
  // extra options.
  for (const QString& name : Store.childKeys())
    if (name != StateKey && name != SkinKey) layout.ExtraOptions[name] = Store.value(name).toString();
  const QMap<QString, QString> items = ReadTexts(Store, ItemsGroup);
  // Skipping empty parts makes "" an empty list and not a list with one empty name.
  for (auto it = items.begin(); it != items.end(); ++it)
    layout.Items[it.key()] = it.value().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  layout.DisplayModes = ReadTexts(Store, DisplayModeGroup);
  layout.Shortcuts = ReadTexts(Store, ShortcutsGroup);
  Store.endGroup();
  return layout;
}

}  // namespace plat
