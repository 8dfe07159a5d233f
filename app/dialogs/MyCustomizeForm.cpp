/*
 * Shows the toolbars, the free commands and the shortcuts in three lists and applies each change
 * at once through the customizer, the toolbars or the skin manager. FillCommandLists stores every
 * object in its list entry, and the handlers read it back with ObjectOf or ActionOf. Controls are
 * kept in step by signals, so FFilling and QSignalBlocker stop updates made by code from acting as
 * user input. A drag out of the command list starts in lbCommandsStartDrag, which records the item
 * and its row, and ends in lbCommandsEndDrag, which needs both. Separators on no toolbar wait in
 * SeparatorList and BlankSeparatorList.
 */
#include "app/dialogs/MyCustomizeForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/toolbar/BlankSeparator.h"
#include "platform/toolbar/ItemDragObject.h"
#include "platform/toolbar/SkinManager.h"
#include "platform/toolbar/SpTBXListBox.h"
#include "platform/toolbar/SpTBXToolbar.h"

namespace larderix {
namespace {

// The role holds a bare pointer: deleting an entry leaves its object alone.
constexpr int ObjectRole = Qt::UserRole;
constexpr int IconLeft = 2;
constexpr int ShortcutFromRight = 120;
constexpr QSize DefaultImageSize(16, 16);

// Null for a missing entry and for the separator entries, which are stored with a null object.
QObject* ObjectOf(const QListWidgetItem* Entry) {
  return Entry ? Entry->data(ObjectRole).value<QObject*>() : nullptr;
}

// The constructor appends the entry to List, which then owns it. The object is set after that, so
// a list with an itemChanged handler already signals here; for lbToolbars FFilling covers it.
QListWidgetItem* AddEntry(QListWidget& List, const QString& Caption, QObject* Object) {
  auto* entry = new QListWidgetItem(Caption, &List);
  entry->setData(ObjectRole, QVariant::fromValue(Object));
  return entry;
}

// Row -1, which currentRow gives when nothing is selected, is out of range and yields null, so
// callers need just one test.
QAction* ActionOf(const QListWidget& List, int Index) {
  return Index >= 0 && Index < List.count() ? qobject_cast<QAction*>(ObjectOf(List.item(Index))) : nullptr;
}

QColor TextColor(const QWidget& List, QStyle::State State) {
  return List.palette().color((State & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text);
}

}  // namespace

// Centres the icon vertically and gives it a square cell as wide as the row is high. For a row at
// 0,0 of 300 by 20 and a 16 by 16 image, the icon is at 2,2, its shadow at 3,3, the caption starts
// at 2 + 20 = 22 and the shortcut at 300 - 120 = 180.
TCustomizerItemGeometry CustomizerItemGeometry(const QRect& Rect, QSize ImageSize) {
  const QRect icon(Rect.left() + IconLeft, Rect.top() + (Rect.height() - ImageSize.height()) / 2, ImageSize.width(),
                   ImageSize.height());
  return {icon, icon.translated(1, 1), icon.left() + Rect.height(), Rect.left() + Rect.width() - ShortcutFromRight};
}

// An entry without an action draws nothing, which is why lbCommandsDrawItem paints the separator
// entries itself.
void DrawCustomizerItem(QPainter& Painter, const QListWidget& List, int Index, const QRect& Rect,
                        const std::optional<plat::TTBImageList>& Images, bool WithShortcut, QStyle::State State) {
  const QAction* item = ActionOf(List, Index);
  if (!item) return;
  const QSize imageSize = Images ? QSize(Images->Width, Images->Height) : DefaultImageSize;
  const TCustomizerItemGeometry geometry = CustomizerItemGeometry(Rect, imageSize);
  if (!item->icon().isNull()) {
    const QPixmap image = item->icon().pixmap(imageSize);
    if (State & QStyle::State_Selected) {
      // Painting on the copy detaches it from image, so the icon drawn over the shadow keeps its
      // colours.
      QPixmap shadow = image;
      QPainter tint(&shadow);
      // SourceIn keeps the icon's own transparency and replaces its colours, so the fill gives a
      // translucent black silhouette and not a filled square.
      tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
      tint.fillRect(shadow.rect(), QColor(0, 0, 0, 96));
      tint.end();
      Painter.drawPixmap(geometry.Shadow, shadow);
    }
    Painter.drawPixmap(geometry.Icon, image);
  }
  Painter.setPen(TextColor(List, State));
  const QRect caption(geometry.CaptionLeft, Rect.top(), Rect.right() - geometry.CaptionLeft, Rect.height());
  Painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, plat::ItemCaption(item));
  if (WithShortcut && !item->shortcut().isEmpty()) {
    const QRect shortcut(geometry.ShortcutLeft, Rect.top(), Rect.right() - geometry.ShortcutLeft, Rect.height());
    Painter.drawText(shortcut, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     item->shortcut().toString(QKeySequence::NativeText));
  }
}

// The Make methods create the controls, so they must run before the settings below, which use the
// lists, the boxes and ClosePanel.
TMyCustomizeForm::TMyCustomizeForm(plat::TSpTBXCustomizer& Customizer, bool Embedded, QWidget* Parent)
    : TSpTBXCustomCustomizeForm(Customizer, Embedded, Parent) {
  setWindowTitle(QStringLiteral("Настройка панелей"));
  // CustomizeWindowHint turns off the default title bar buttons; the flags ask for a title but no
  // close button, which leaves closing to ClosePanel.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  setMinimumSize(355, 355);
  TabControl = new QTabWidget(this);
  TabControl->addTab(MakeToolbarsTab(), QStringLiteral("Панели инструментов"));
  TabControl->addTab(MakeCommandsTab(), QStringLiteral("Команды"));
  TabControl->addTab(MakeShortcutsTab(), QStringLiteral("Горячие клавиши"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TabControl, 1);
  layout->addWidget(MakeClosePanel());

  // FormCreate
  ClosePanel->setVisible(!Embedded);
  // Four pixels more than the image leave two above and two below it, as CustomizerItemGeometry
  // centres the icon.
  if (Customizer.Images) {
    lbCommands->SetItemHeight(Customizer.Images->Height + 4);
    lbShortcuts->SetItemHeight(Customizer.Images->Height + 4);
  }
  // Without a handler the icon size choice would do nothing, so its box and label are hidden.
  cbIcon->setVisible(bool(Customizer.OnIconOptionsChange));
  cbIconLabel->setVisible(bool(Customizer.OnIconOptionsChange));
  cbSkins->addItems(plat::SkinManager().SkinNames());
  // The box is connected to activated, which only the user's choice emits, so showing the current
  // skin does not set it again.
  cbSkins->setCurrentText(plat::SkinManager().CurrentSkin());
}

// The combo boxes use activated and need no guard when code sets them. The check box uses toggled,
// which code also triggers, so handlers that set it block its signals first.
QWidget* TMyCustomizeForm::MakeToolbarsTab() {
  auto* tab = new QWidget(this);
  lbToolbars = new QListWidget(tab);
  checkVisible = new QCheckBox(QStringLiteral("Видимая"), tab);
  cbTextLabel = new QLabel(QStringLiteral("Стиль"), tab);
  cbText = new QComboBox(tab);
  // The order matters: cbTextClick casts the index to TSpTBXToolbarDisplayMode, and
  // lbToolbarsClick sets the index from it.
  cbText->addItems({QStringLiteral("По умолчанию"), QStringLiteral("Иконки"), QStringLiteral("Иконки + текст"),
                    QStringLiteral("Текст")});
  cbIconLabel = new QLabel(QStringLiteral("Иконки"), tab);
  cbIcon = new QComboBox(tab);
  // The index goes to OnIconOptionsChange as it is: 0 for large images, 1 for small ones.
  cbIcon->addItems({QStringLiteral("Большие картинки"), QStringLiteral("Маленькие картинки")});
  cbSkinsLabel = new QLabel(QStringLiteral("Темы оформления"), tab);
  cbSkins = new QComboBox(tab);

  auto* options = new QVBoxLayout;
  options->addWidget(checkVisible);
  options->addWidget(cbTextLabel);
  options->addWidget(cbText);
  options->addWidget(cbIconLabel);
  options->addWidget(cbIcon);
  options->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(lbToolbars, 1);
  top->addLayout(options);
  auto* layout = new QVBoxLayout(tab);
  layout->addLayout(top, 1);
  layout->addWidget(cbSkinsLabel);
  layout->addWidget(cbSkins);

  connect(lbToolbars, &QListWidget::currentRowChanged, this, [this] { lbToolbarsClick(); });
  connect(lbToolbars, &QListWidget::itemChanged, this, [this](QListWidgetItem* Item) { lbToolbarsClickCheck(Item); });
  connect(checkVisible, &QCheckBox::toggled, this, [this](bool Checked) { checkVisibleClick(Checked); });
  connect(cbText, &QComboBox::activated, this, [this](int Index) { cbTextClick(Index); });
  connect(cbIcon, &QComboBox::activated, this, [this](int Index) { cbIconClick(Index); });
  connect(cbSkins, &QComboBox::activated, this, [this](int Index) { cbSkinsClick(Index); });
  return tab;
}

QWidget* TMyCustomizeForm::MakeCommandsTab() {
  auto* tab = new QWidget(this);
  lbCommands = new plat::TSpTBXListBox(tab);
  CommandsHint = new QLabel(
      QStringLiteral("Для добавления кнопки, перетащите соответствующую команду из списка на панель инструментов. "
                     "Для удаления кнопки с панели - перетащите ее в этот список."),
      tab);
  CommandsHint->setWordWrap(true);
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(lbCommands, 1);
  layout->addWidget(CommandsHint);

  // The end handler relies on FDragged and FDraggedEntry as the start handler left them.
  lbCommands->OnStartDrag = [this](int Index) { return lbCommandsStartDrag(Index); };
  lbCommands->OnEndDrag = [this](QWidget* Target) { lbCommandsEndDrag(Target); };
  lbCommands->OnDragOver = [this](const QMimeData& Data) { return lbCommandsDragOver(Data); };
  lbCommands->OnDragDrop = [this](const QMimeData& Data) { lbCommandsDragDrop(Data); };
  lbCommands->OnDrawItem = [this](QPainter& Painter, int Index, const QRect& Rect, QStyle::State State) {
    lbCommandsDrawItem(Painter, Index, Rect, State);
  };
  return tab;
}

QWidget* TMyCustomizeForm::MakeShortcutsTab() {
  auto* tab = new QWidget(this);
  lbShortcuts = new plat::TSpTBXListBox(tab);
  // This list is for choosing a command only; its entries have no drag handlers.
  lbShortcuts->setDragEnabled(false);
  lbShortcuts->setAcceptDrops(false);
  lbShortcuts->setDragDropMode(QAbstractItemView::NoDragDrop);
  HotKey1 = new QKeySequenceEdit(tab);
  ChangeShortcut = new QPushButton(QStringLiteral("Изменить"), tab);
  auto* editor = new QHBoxLayout;
  editor->addWidget(HotKey1, 1);
  editor->addWidget(ChangeShortcut);
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(lbShortcuts, 1);
  layout->addLayout(editor);

  lbShortcuts->OnDrawItem = [this](QPainter& Painter, int Index, const QRect& Rect, QStyle::State State) {
    lbShortcutsDrawItem(Painter, Index, Rect, State);
  };
  connect(lbShortcuts, &QListWidget::currentRowChanged, this, [this] { lbShortcutsClick(); });
  // A shortcut is one key with its modifiers: the editor keeps the first of a sequence.
  connect(HotKey1, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& Key) {
    // Setting the shortened sequence emits the signal again, but with a count of 1, so it stops
    // there. Typing Ctrl+K, Ctrl+C leaves Ctrl+K.
    if (Key.count() > 1) HotKey1->setKeySequence(QKeySequence(Key[0]));
  });
  connect(ChangeShortcut, &QPushButton::clicked, this, [this] { ChangeShortcutClick(); });
  return tab;
}

// Both buttons are children of the panel, so hiding it in an embedded form hides them too.
QWidget* TMyCustomizeForm::MakeClosePanel() {
  ClosePanel = new QWidget(this);
  CloseButton = new QPushButton(QStringLiteral("Закрыть"), ClosePanel);
  ResetButton = new QPushButton(QStringLiteral("Настройки по умолчанию"), ClosePanel);
  auto* layout = new QHBoxLayout(ClosePanel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ResetButton);
  layout->addStretch(1);
  layout->addWidget(CloseButton);
  connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
  connect(ResetButton, &QPushButton::clicked, this, [this] { ResetButtonClick(); });
  return ClosePanel;
}

void TMyCustomizeForm::showEvent(QShowEvent* Event) {
  TSpTBXCustomCustomizeForm::showEvent(Event);
  TabControl->setCurrentIndex(0);
  // Keys reach the form before the focused control, as Qt's tab widget would
  // otherwise take Ctrl+Tab and wrap round.
  qApp->installEventFilter(this);
}

// The filter sees the whole application's events, so it stays installed only while the form is
// shown.
void TMyCustomizeForm::hideEvent(QHideEvent* Event) {
  qApp->removeEventFilter(this);
  TSpTBXCustomCustomizeForm::hideEvent(Event);
}

// Centred separator captions and the shortcut column depend on the row's width, so a new size
// needs whole rows repainted, not just the uncovered strip.
void TMyCustomizeForm::resizeEvent(QResizeEvent* Event) {
  TSpTBXCustomCustomizeForm::resizeEvent(Event);
  lbCommands->viewport()->update();
  lbShortcuts->viewport()->update();
}

// As the filter is application-wide, it first checks that the receiver is this form or a widget
// inside it. isAncestorOf does not cross into other windows, so the message box of
// ChangeShortcutClick keeps its own keys.
bool TMyCustomizeForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::ShortcutOverride) {
    auto* widget = qobject_cast<QWidget*>(Watched);
    if (widget && (widget == this || isAncestorOf(widget))) {
      const auto& key = static_cast<const QKeyEvent&>(*Event);
      const bool tabKey = (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) &&
                          (key.modifiers() & Qt::ControlModifier);
      if (tabKey && Event->type() == QEvent::ShortcutOverride) {
        Event->accept();  // a key press, not a shortcut
        return true;
      }
      if (tabKey) return FormKeyDown(key);
    }
  }
  return TSpTBXCustomCustomizeForm::eventFilter(Watched, Event);
}

bool TMyCustomizeForm::FormKeyDown(const QKeyEvent& Key) {
  const int last = TabControl->count() - 1;
  const int current = TabControl->currentIndex();
  // Shift+Tab usually arrives as Key_Backtab, but a Key_Tab with Shift held counts as backwards
  // too.
  const bool backwards = Key.key() == Qt::Key_Backtab || (Key.modifiers() & Qt::ShiftModifier);
  int next = backwards ? current - 1 : current + 1;
  // With three tabs, going back from 0 gives -1 and so 1, and going on from 2 gives 3 and so 1.
  if (next < 0) next = current + 1;
  if (next > last) next = current - 1;
  TabControl->setCurrentIndex(next);
  return true;
}

// Rebuilds all three lists. Every object in Toolbars must be a QWidget, as the cast is unchecked.
void TMyCustomizeForm::FillCommandLists(const plat::TCustomizerList& Toolbars, const plat::TCustomizerList& Items,
                                        const plat::TCustomizerList& Shortcuts) {
  // Setting the check states below emits itemChanged, which would otherwise show or hide toolbars
  // while the list is being built.
  FFilling = true;
  lbToolbars->clear();
  for (const auto& [caption, object] : Toolbars) {
    QListWidgetItem* entry = AddEntry(*lbToolbars, caption, object);
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    // isHidden tells whether the toolbar itself was hidden; isVisible would also be false while
    // its window is not shown.
    entry->setCheckState(static_cast<QWidget*>(object)->isHidden() ? Qt::Unchecked : Qt::Checked);
  }
  lbCommands->clear();
  // The separators must come first and in this order: lbCommandsStartDrag and FirstCommandEntry
  // know them by row, as their object is null.
  AddEntry(*lbCommands, QStringLiteral("[ Разделитель ]"), nullptr);
  if (Customizer.BlankSeparators) AddEntry(*lbCommands, QStringLiteral("[ Пустой разделитель ]"), nullptr);
  for (const auto& [caption, object] : Items) AddEntry(*lbCommands, caption, object);
  lbShortcuts->clear();
  for (const auto& [caption, object] : Shortcuts) AddEntry(*lbShortcuts, caption, object);
  FFilling = false;
  if (lbToolbars->count() > 0) {
    lbToolbars->setCurrentRow(0);
    lbToolbarsClick();
  }
}

void TMyCustomizeForm::SkinChanged() {
  TSpTBXCustomCustomizeForm::SkinChanged();
  QPalette palette = ClosePanel->palette();
  palette.setColor(QPalette::Window, plat::SkinManager().ButtonFaceColor());
  ClosePanel->setPalette(palette);
  // A child widget does not paint its palette's window colour unless this is on.
  ClosePanel->setAutoFillBackground(true);
}

void TMyCustomizeForm::CloseButtonClick() { close(); }

// Entries show the state at the time they were filled, so the lists are reloaded after the reset.
void TMyCustomizeForm::ResetButtonClick() {
  Customizer.Reset();
  ReloadLists();
}

QToolBar* TMyCustomizeForm::SelectedToolbar() const {
  return qobject_cast<QToolBar*>(ObjectOf(lbToolbars->currentItem()));
}

// Copies the selected toolbar's state to the controls. A toolbar that is not a TSpTBXToolbar has
// no display mode, and index -1 leaves the box blank.
void TMyCustomizeForm::lbToolbarsClick() {
  QToolBar* toolbar = SelectedToolbar();
  if (!toolbar || FFilling) return;
  const QSignalBlocker blockVisible(checkVisible);
  checkVisible->setChecked(!toolbar->isHidden());
  auto* own = qobject_cast<plat::TSpTBXToolbar*>(toolbar);
  cbText->setCurrentIndex(own ? own->DisplayMode() : -1);
}

void TMyCustomizeForm::lbToolbarsClickCheck(QListWidgetItem* Item) {
  if (FFilling) return;
  // A box can be ticked on a row that is not current, and SelectedToolbar reads the current one.
  // This call may run lbToolbarsClick while the toolbar still has its old visibility, so
  // checkVisible is set again below.
  lbToolbars->setCurrentItem(Item);
  QToolBar* toolbar = SelectedToolbar();
  if (!toolbar) return;
  const bool visible = Item->checkState() == Qt::Checked;
  toolbar->setVisible(visible);
  const QSignalBlocker blockVisible(checkVisible);
  checkVisible->setChecked(visible);
}

// Changes only the entry's tick; the itemChanged signal then leads to lbToolbarsClickCheck, which
// shows or hides the toolbar.
void TMyCustomizeForm::checkVisibleClick(bool Checked) {
  if (QListWidgetItem* entry = lbToolbars->currentItem()) entry->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

void TMyCustomizeForm::cbTextClick(int Index) {
  auto* own = qobject_cast<plat::TSpTBXToolbar*>(SelectedToolbar());
  // The index is cast only after IsDisplayMode accepts it; other toolbars are left as they are.
  if (own && plat::IsDisplayMode(Index)) own->SetDisplayMode(static_cast<plat::TSpTBXToolbarDisplayMode>(Index));
}

void TMyCustomizeForm::cbIconClick(int Index) {
  QToolBar* toolbar = SelectedToolbar();
  if (toolbar && Index >= 0 && Customizer.OnIconOptionsChange) Customizer.OnIconOptionsChange(toolbar, Index);
}

void TMyCustomizeForm::cbSkinsClick(int Index) {
  if (Index >= 0) plat::SkinManager().SetSkin(cbSkins->itemText(Index));
}

// With blank separators rows 0 and 1 are separators and commands start at 2; without them row 1 is
// already a command.
int TMyCustomizeForm::FirstCommandEntry() const { return Customizer.BlankSeparators ? 2 : 1; }

// The lists hold QPointers, which turn null when a separator is deleted, so those are dropped
// first. The separator stays listed until lbCommandsEndDrag sees it placed, so an abandoned drag
// offers the same one again.
QAction* TMyCustomizeForm::FirstSeparator(bool Blank) {
  QList<QPointer<QAction>>& list = Blank ? BlankSeparatorList : SeparatorList;
  list.removeAll(nullptr);
  if (list.isEmpty()) list << Customizer.NewSeparator(Blank);
  return list.first();
}

// Gives null when the row has no action, so there is nothing to drag.
plat::TSpTBXItemDragObject* TMyCustomizeForm::lbCommandsStartDrag(int Index) {
  FDraggedEntry = Index;
  if (Index == 0)
    FDragged = FirstSeparator(false);
  else if (Index == 1 && Customizer.BlankSeparators)
    FDragged = FirstSeparator(true);
  else
    FDragged = ActionOf(*lbCommands, Index);
  return FDragged ? new plat::TSpTBXItemDragObject(lbCommands, FDragged) : nullptr;
}

void TMyCustomizeForm::lbCommandsEndDrag(QWidget* Target) {
  QAction* item = FDragged;
  // Cleared before the early return, so a cancelled drag leaves no item behind.
  FDragged = nullptr;
  // Only a drop that took the item off the customizer's items placed it elsewhere.
  if (!item || !Target || Target == lbCommands || lbCommands->isAncestorOf(Target) ||
      Customizer.Items().contains(item))
    return;
  // Blank separators are tested first, so one that also reports isSeparator is still taken off its
  // own list. A command's row is removed only if it still holds the dragged action; takeItem gives
  // up the entry, and deleting it does not delete the action.
  if (plat::IsBlankSeparator(item))
    BlankSeparatorList.removeAll(item);
  else if (item->isSeparator())
    SeparatorList.removeAll(item);
  else if (ActionOf(*lbCommands, FDraggedEntry) == item)
    delete lbCommands->takeItem(FDraggedEntry);
}

bool TMyCustomizeForm::lbCommandsDragOver(const QMimeData& Data) const {
  return plat::TSpTBXItemDragObject::From(&Data) != nullptr;
}

// Takes an item back from a toolbar. A separator gets no new row but goes to the front of its
// list, where FirstSeparator finds it next; a command is added at the end. Drops from the command
// list itself change nothing.
void TMyCustomizeForm::lbCommandsDragDrop(const QMimeData& Data) {
  const plat::TSpTBXItemDragObject* drag = plat::TSpTBXItemDragObject::From(&Data);
  if (!drag || drag->Source == lbCommands) return;
  QAction* item = drag->Item;
  Customizer.MoveItemToItems(item);
  if (plat::IsBlankSeparator(item) && Customizer.BlankSeparators)
    BlankSeparatorList.prepend(item);
  else if (plat::IsSeparatorItem(item))
    SeparatorList.prepend(item);
  else
    AddEntry(*lbCommands, plat::ItemCaption(item), item);
}

void TMyCustomizeForm::lbCommandsDrawItem(QPainter& Painter, int Index, const QRect& Rect, QStyle::State State) {
  if (Index < FirstCommandEntry()) {
    Painter.setPen(TextColor(*lbCommands, State));
    Painter.drawText(Rect, Qt::AlignCenter, lbCommands->item(Index)->text());
    return;
  }
  DrawCustomizerItem(Painter, *lbCommands, Index, Rect, Customizer.Images, false, State);
}

void TMyCustomizeForm::lbShortcutsDrawItem(QPainter& Painter, int Index, const QRect& Rect, QStyle::State State) {
  DrawCustomizerItem(Painter, *lbShortcuts, Index, Rect, Customizer.Images, true, State);
}

// With no command selected the editor keeps what it shows.
void TMyCustomizeForm::lbShortcutsClick() {
  if (QAction* command = ActionOf(*lbShortcuts, lbShortcuts->currentRow()))
    HotKey1->setKeySequence(command->shortcut());
}

// Gives the selected command the edited key, or clears its shortcut when the editor is empty. If
// another command holds the key, the user must agree first, and Cancel returns before anything has
// changed.
void TMyCustomizeForm::ChangeShortcutClick() {
  QAction* selected = ActionOf(*lbShortcuts, lbShortcuts->currentRow());
  if (!selected) return;
  const QKeySequence key = HotKey1->keySequence().isEmpty() ? QKeySequence() : QKeySequence(HotKey1->keySequence()[0]);
  // An empty key skips the search, as it would match every command without a shortcut.
  if (!key.isEmpty()) {
    for (int i = 0; i < lbShortcuts->count(); ++i) {
      QAction* holder = ActionOf(*lbShortcuts, i);
      if (!holder || holder == selected || holder->shortcut() != key) continue;
      // The two captions go into one arg call, so a "%2" inside the first caption is not replaced
      // by the second.
      QMessageBox box(QMessageBox::Warning, QStringLiteral("Изменить горячую клавишу"),
                      QStringLiteral("Эта клавиша уже назначена команде \"%1\". Хотите переназначить ее команде \"%2\"")
                          .arg(plat::ItemCaption(holder), plat::ItemCaption(selected)),
                      QMessageBox::Ok | QMessageBox::Cancel, this);
      box.button(QMessageBox::Ok)->setText(QStringLiteral("ОК"));
      box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
      if (box.exec() != QMessageBox::Ok) return;
      // The old holder loses the key before the selected command gets it, so the two do not share
      // it; Qt treats a shared shortcut as ambiguous.
      Customizer.SetItemShortcut(holder, QKeySequence());
      break;
    }
  }
  Customizer.SetItemShortcut(selected, key);
  // Rows read the shortcut from the action when painted, so a repaint is enough and the list need
  // not be refilled.
  lbShortcuts->viewport()->update();
}

}  // namespace larderix
