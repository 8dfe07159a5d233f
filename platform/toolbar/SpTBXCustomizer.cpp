/*
 * Turns the toolbars of a main window into a layout value and back. Save captures the present
 * layout and writes it by object names; Load looks the stored names up, lays them over a fresh
 * capture and applies the result, so what the store leaves out stays as it is. Reset applies the
 * defaults. These three and Show first make sure that the defaults exist, because Save compares
 * shortcuts with them. Moving an item first takes it off the toolbars and out of FItems, so that
 * it ends in one place.
 */
#include "platform/toolbar/SpTBXCustomizer.h"

#include "platform/toolbar/BlankSeparator.h"
#include "platform/toolbar/CustomizeMode.h"
#include "platform/toolbar/SkinManager.h"
#include "platform/toolbar/SpTBXCustomCustomizeForm.h"

namespace plat {
namespace {

QAction* MakeSeparator(bool Blank, QObject* Owner) {
  if (Blank) return new TSpTBXBlankSeparator(Owner);
  auto* separator = new QAction(Owner);
  separator->setSeparator(true);
  return separator;
}

QString EntryName(const TToolbarLayoutEntry& Entry) {
  switch (Entry.Kind) {
    case TToolbarLayoutEntry::Separator:
      return QString::fromLatin1(SeparatorName);
    case TToolbarLayoutEntry::BlankSeparator:
      return QString::fromLatin1(BlankSeparatorName);
    case TToolbarLayoutEntry::Command:
      break;
  }
  // A command that is gone or has no object name gives an empty text, which Save leaves out
  // because Load could not find it again.
  return Entry.Item ? Entry.Item->objectName() : QString();
}

std::optional<TSpTBXToolbarDisplayMode> StoredDisplayMode(const QString& Text) {
  bool ok = false;
  const int mode = Text.toInt(&ok);
  // "2" gives tbdmImageAndText, while "7" and "wide" give nothing, and Load then keeps the
  // toolbar's present mode.
  if (!ok || !IsDisplayMode(mode)) return std::nullopt;
  return static_cast<TSpTBXToolbarDisplayMode>(mode);
}

// "" is no shortcut; text that names no key gives nothing.
std::optional<QKeySequence> StoredShortcut(const QString& Text) {
  const QKeySequence key = QKeySequence::fromString(Text, QKeySequence::PortableText);
  // Both must be empty or neither: "" passes as a removed shortcut, but a text that parses to an
  // empty sequence is refused instead of silently clearing the shortcut.
  if (key.isEmpty() != Text.isEmpty()) return std::nullopt;
  for (int i = 0; i < key.count(); ++i)
    if (key[i].key() == Qt::Key_unknown) return std::nullopt;
  return key;
}

}  // namespace

TSpTBXCustomizer::TSpTBXCustomizer(QMainWindow& MainWindow) : QObject(&MainWindow), FMainWindow(MainWindow) {}

TSpTBXCustomizer::~TSpTBXCustomizer() {
  // The form holds a reference to this object, so it goes first. Its destroyed signal runs the
  // handler set in Show while FCustomizeMode still exists. The destructor stands here because the
  // header only declares TCustomizeMode, and unique_ptr needs the whole type to delete it.
  delete FForm;
  FCustomizeMode.reset();
}

QList<QToolBar*> TSpTBXCustomizer::Toolbars() const {
  return FMainWindow.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
}

QList<QAction*> TSpTBXCustomizer::Items() const {
  QList<QAction*> items;
  // The entries are QPointers, which turn null when an action is deleted elsewhere; such entries
  // are passed over.
  for (const QPointer<QAction>& item : FItems)
    if (item) items << item;
  return items;
}

void TSpTBXCustomizer::AddItem(QAction* Item) {
  if (!FItems.contains(Item)) FItems << Item;
}

QList<QAction*> TSpTBXCustomizer::Commands() const {
  QList<QAction*> commands;
  const auto add = [&](const QList<QAction*>& Items) {
    for (QAction* item : Items)
      if (!IsSeparatorItem(item) && !commands.contains(item)) commands << item;
  };
  // Toolbars come before Items, and FindCommand takes the first match, so of two commands with the
  // same name the one on a toolbar wins.
  for (QToolBar* toolbar : Toolbars()) add(toolbar->actions());
  add(Items());
  return commands;
}

QAction* TSpTBXCustomizer::FindCommand(const QString& Name) const {
  for (QAction* command : Commands())
    if (!Name.isEmpty() && command->objectName() == Name) return command;
  return nullptr;
}

QAction* TSpTBXCustomizer::NewSeparator(bool Blank) {
  QAction* separator = MakeSeparator(Blank, this);
  FItems << separator;
  return separator;
}

void TSpTBXCustomizer::RemoveFromToolbars(QAction* Item) {
  for (QToolBar* toolbar : Toolbars()) toolbar->removeAction(Item);
}

void TSpTBXCustomizer::MoveItemToToolbar(QAction* Item, QToolBar* Toolbar, QAction* Before) {
  RemoveFromToolbars(Item);
  FItems.removeAll(Item);
  Toolbar->insertAction(Before, Item);
}

void TSpTBXCustomizer::MoveItemToItems(QAction* Item) {
  RemoveFromToolbars(Item);
  // Removing before appending keeps the entry single and moves an item that was already listed to
  // the end.
  FItems.removeAll(Item);
  FItems << Item;
}

void TSpTBXCustomizer::SetItemShortcut(QAction* Item, const QKeySequence& Key) { Item->setShortcut(Key); }

TToolbarLayout TSpTBXCustomizer::CaptureLayout() const {
  TToolbarLayout layout;
  layout.WindowState = FMainWindow.saveState();
  for (QToolBar* toolbar : Toolbars()) {
    // DisplayMode stays empty for a plain QToolBar, which tells ApplyLayout and Save that there is
    // no mode to set or store.
    TToolbarContents contents{toolbar, {}, std::nullopt};
    for (QAction* item : toolbar->actions()) contents.Entries << LayoutEntryOf(item);
    if (auto* own = qobject_cast<TSpTBXToolbar*>(toolbar)) contents.DisplayMode = own->DisplayMode();
    layout.Toolbars << contents;
  }
  for (QAction* command : Commands()) layout.Shortcuts[command] = command->shortcut();
  return layout;
}

// Empties the layout's toolbars, refills them from the entries, and leaves the commands that found
// no place in FItems. With A, a separator and B on a toolbar and a layout that lists only B, B is
// put back, A goes to FItems and the old separator is deleted.
void TSpTBXCustomizer::ApplyLayout(const TToolbarLayout& Layout) {
  QList<QAction*> unplaced;
  QList<QAction*> oldSeparators;
  const auto takeOff = [&](QAction* Item) {
    (IsSeparatorItem(Item) ? oldSeparators : unplaced) << Item;
  };
  // The items on no toolbar keep their order; those taken off toolbars follow them.
  for (QAction* item : Items()) takeOff(item);
  FItems.clear();
  // All toolbars are emptied before the first is filled. In a single pass, a command moved from
  // the second toolbar to the first would be taken off again when the second one's turn came.
  for (const TToolbarContents& contents : Layout.Toolbars) {
    if (!contents.Toolbar) continue;
    for (QAction* item : contents.Toolbar->actions()) {
      contents.Toolbar->removeAction(item);
      takeOff(item);
    }
  }

  for (const TToolbarContents& contents : Layout.Toolbars) {
    if (!contents.Toolbar) continue;
    for (const TToolbarLayoutEntry& entry : contents.Entries) {
      if (entry.Kind == TToolbarLayoutEntry::Command) {
        if (!entry.Item) continue;
        // The command may still sit on a toolbar that the layout does not hold, or have been
        // placed by an earlier entry; addAction alone would then show it twice.
        RemoveFromToolbars(entry.Item);
        unplaced.removeAll(entry.Item.data());
        contents.Toolbar->addAction(entry.Item);
      } else {
        contents.Toolbar->addAction(MakeSeparator(entry.Kind == TToolbarLayoutEntry::BlankSeparator, this));
      }
    }
    auto* own = qobject_cast<TSpTBXToolbar*>(contents.Toolbar.data());
    if (own && contents.DisplayMode) own->SetDisplayMode(*contents.DisplayMode);
  }
  for (QAction* item : unplaced)
    if (!FItems.contains(item)) FItems << item;
  // Separator entries carry no pointer and new separators were made for them above, so nothing in
  // the layout refers to the old ones.
  qDeleteAll(oldSeparators);

  // The map's keys are raw pointers, so each is compared with the present commands before it is
  // used.
  for (auto it = Layout.Shortcuts.begin(); it != Layout.Shortcuts.end(); ++it)
    if (Commands().contains(it.key())) it.key()->setShortcut(it.value());
  // The state is empty when the store held none, and the placement then stays as it is.
  if (!Layout.WindowState.isEmpty()) FMainWindow.restoreState(Layout.WindowState);
}

void TSpTBXCustomizer::CaptureDefaultsOnce() {
  // Only the first call captures; later ones must not replace the defaults with a layout the user
  // has already changed.
  if (!FDefaults) FDefaults = CaptureLayout();
}

void TSpTBXCustomizer::Reset() {
  CaptureDefaultsOnce();
  ApplyLayout(*FDefaults);
}

void TSpTBXCustomizer::Save(QSettings& Store, const QString& Key) {
  CaptureDefaultsOnce();
  const TToolbarLayout layout = CaptureLayout();
  TStoredToolbarLayout stored;
  stored.WindowState = layout.WindowState;
  stored.Skin = SkinManager().CurrentSkin();
  if (OnSave) OnSave(stored.ExtraOptions);
  for (const TToolbarContents& contents : layout.Toolbars) {
    const QString name = contents.Toolbar->objectName();
    if (name.isEmpty()) continue;
    // Taking the reference makes an entry even for a toolbar without items, so that Load empties
    // it instead of keeping its present items.
    QStringList& items = stored.Items[name];
    for (const TToolbarLayoutEntry& entry : contents.Entries)
      if (const QString item = EntryName(entry); !item.isEmpty()) items << item;
    if (contents.DisplayMode) stored.DisplayModes[name] = QString::number(*contents.DisplayMode);
  }
  for (auto it = layout.Shortcuts.begin(); it != layout.Shortcuts.end(); ++it) {
    const QString name = it.key()->objectName();
    // With Ctrl+S captured, an unchanged shortcut is not written, a removed one is written as "".
    // A command missing from the defaults compares with an empty sequence, so it is written once
    // it has a shortcut.
    if (!name.isEmpty() && it.value() != FDefaults->Shortcuts.value(it.key()))
      stored.Shortcuts[name] = it.value().toString(QKeySequence::PortableText);
  }
  WriteToolbarLayout(Store, Key, stored);
}

void TSpTBXCustomizer::Load(QSettings& Store, const QString& Key) {
  CaptureDefaultsOnce();
  const TStoredToolbarLayout stored = ReadToolbarLayout(Store, Key);
  TToolbarLayout layout = CaptureLayout();
  layout.WindowState = stored.WindowState;
  // A damaged list that names a command twice, or on two toolbars, keeps the first.
  QList<QAction*> placed;
  for (TToolbarContents& contents : layout.Toolbars) {
    const QString name = contents.Toolbar->objectName();
    if (stored.Items.contains(name)) {
      contents.Entries.clear();
      // Unknown names are dropped. From "open", "-", "open" come the command and one separator:
      // the second "open" is already in placed, whereas separators have no Item and may repeat.
      for (const QString& item : stored.Items[name]) {
        if (item == QLatin1String(SeparatorName))
          contents.Entries << TToolbarLayoutEntry{TToolbarLayoutEntry::Separator, nullptr};
        else if (item == QLatin1String(BlankSeparatorName))
          contents.Entries << TToolbarLayoutEntry{TToolbarLayoutEntry::BlankSeparator, nullptr};
        else if (QAction* command = FindCommand(item); command && !placed.contains(command))
          contents.Entries << TToolbarLayoutEntry{TToolbarLayoutEntry::Command, command};
        if (!contents.Entries.isEmpty() && contents.Entries.last().Item) placed << contents.Entries.last().Item;
      }
    }
    if (contents.DisplayMode && stored.DisplayModes.contains(name))
      if (const auto mode = StoredDisplayMode(stored.DisplayModes[name])) contents.DisplayMode = mode;
  }
  for (auto it = stored.Shortcuts.begin(); it != stored.Shortcuts.end(); ++it) {
    QAction* command = FindCommand(it.key());
    // Both the command and a readable key are needed; otherwise the captured shortcut stays.
    if (const std::optional<QKeySequence> key = StoredShortcut(it.value()); command && key)
      layout.Shortcuts[command] = *key;
  }
  ApplyLayout(layout);
  if (!stored.Skin.isEmpty()) SkinManager().SetSkin(stored.Skin);
  // Runs last, so the handler finds the loaded toolbars and skin already in place.
  if (OnLoad) OnLoad(stored.ExtraOptions);
}

void TSpTBXCustomizer::Show() {
  if (FForm) {
    FForm->raise();
    FForm->activateWindow();
    return;
  }
  if (!OnGetCustomizeForm) return;
  CaptureDefaultsOnce();
  // The result is used at once, so the handler must return a form and not null.
  FForm = OnGetCustomizeForm(*this);
  // Closing deletes the form, which nulls FForm so that the next Show makes a new one, and fires
  // destroyed, which ends the customize mode.
  FForm->setAttribute(Qt::WA_DeleteOnClose);
  FCustomizeMode = std::make_unique<TCustomizeMode>(*this);
  connect(FForm, &QObject::destroyed, this, [this] { FCustomizeMode.reset(); });
  // This ends in the pure virtual FillCommandLists, so it has to wait until the derived form is
  // fully constructed.
  FForm->ReloadLists();
  FForm->show();
}

}  // namespace plat
