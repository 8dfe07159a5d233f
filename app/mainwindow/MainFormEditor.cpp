// The commands that act on rich text: the font boxes, the style conversions, pictures,
// links, copy, select all, find, and the rules of the editor's popup menu. They act on
// the active book window's focused recipe editor, or on its composed view while the
// view's page is shown.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/TreeNode.h"
#include "app/dialogs/ErrorBox.h"
#include "app/dialogs/LinkForm.h"
#include "app/mainwindow/FileDialogs.h"
#include "app/mainwindow/LarderixMainForm.h"
#include "app/mainwindow/MainActions.h"
#include "app/progress/EngineText.h"
#include "platform/richtext/RVActions.h"
#include "platform/richtext/RVDialogs.h"
#include "platform/richtext/RVFontNameCombo.h"
#include "platform/richtext/RVItem.h"
#include "platform/rtl/IntegerText.h"

namespace larderix {
namespace {

using Id = plat::TRVActionId;

// Every format the picture class reads, PNG among them.
const char* const PictureOpenFilter =
    "Все картинки|*.gif;*.jpg;*.jpeg;*.jpe;*.png;*.bmp;*.ico;*.emf;*.wmf|"
    "CompuServe GIF Image (*.gif)|*.gif|JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg;*.jpe|"
    "Portable Network Graphics (*.png)|*.png|Bitmaps (*.bmp)|*.bmp|"
    "Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|Все файлы|*.*";
// PictureFileSuggestion returns a 1-based position in this list: GIF 1, JPEG 2, bitmaps 3, all
// files 4. Reordering the entries means changing those numbers.
const char* const PictureSaveFilter =
    "CompuServe GIF Image (*.gif)|*.gif|JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp|"
    "Все файлы|*.*";

// Codes handed to ApplyStyleConversion, which come back to rveStyleConversion as UserData and
// select the change to make there.
constexpr int kConvertFontName = 4;
constexpr int kConvertFontSize = 6;
constexpr int kConvertMakeLink = 9;
constexpr int kConvertRemoveLink = 10;

bool IsPictureItemStyle(int ItemStyle) { return ItemStyle == plat::rvsPicture || ItemStyle == plat::rvsHotPicture; }

// The range check comes before the lookup because the current style number need not be an index
// into the text styles.
bool CurrentStyleIsLink(plat::TCustomRichViewEdit& Editor) {
  const int styleNo = Editor.CurTextStyleNo();
  return styleNo >= 0 && styleNo < Editor.Style().TextStyles.Count() && Editor.Style().TextStyles[styleNo].Jump;
}

// A picture the editor's caret stands on, or none.
std::optional<plat::TRVPictureInfo> CaretPicture(plat::TCustomRichViewEdit& Editor) {
  if (!IsPictureItemStyle(Editor.GetCurrentItemStyle())) return std::nullopt;
  plat::TRVPictureInfo info = Editor.GetCurrentPictureInfo();
  // Callers dereference Graphic without a check of their own, relying on this test.
  if (!info.Graphic) return std::nullopt;
  return info;
}

// A picture the kit can draw: metafiles and pictures the decoder refuses would turn
// into their placeholder box. A placeholder draws itself without being made first.
bool CanConvertToJpeg(const plat::TGraphic& Graphic) {
  // A picture that is already JPEG is refused, so it is not compressed a second time. The
  // placeholder test stands before the image test so that a placeholder passes without its image
  // being asked for.
  return Graphic.Format() != plat::TGraphicFormat::gfJPEG && !Graphic.IsMetafile() &&
         (Graphic.IsPlaceholder() || !Graphic.Image().isNull());
}

// The name a picture is offered under when saved, and the filter that goes with it.
std::pair<std::string, int> PictureFileSuggestion(const plat::TRVPictureInfo& Info) {
  // Takes the name through the engine's code page, the same round trip actInsertPictureClick
  // applies when it stores one.
  std::string name = EngineText(ToEngineText(QString::fromStdU16String(Info.Name))).toStdString();
  if (name.empty()) {
    switch (Info.Graphic->Format()) {
      case plat::TGraphicFormat::gfJPEG: name = "Picture.jpg"; break;
      case plat::TGraphicFormat::gfBitmap: name = "Picture.bmp"; break;
      case plat::TGraphicFormat::gfGIF: name = "Picture.gif"; break;
      // The bare trailing dot gives an empty suffix, so the extension below becomes "." and the
      // filter falls to all files.
      default: name = "Picture."; break;
    }
  }
  // Upper case makes the comparison ignore the case of the name: "cake.jpeg" becomes ".JPEG" and
  // selects filter 2, while "cake.png" matches nothing and keeps 4.
  const QString extension = QStringLiteral(".") + QFileInfo(QString::fromStdString(name)).suffix().toUpper();
  int filterIndex = 4;
  if (extension == QLatin1String(".GIF")) filterIndex = 1;
  else if (extension == QLatin1String(".JPG") || extension == QLatin1String(".JPEG")) filterIndex = 2;
  else if (extension == QLatin1String(".BMP")) filterIndex = 3;
  return {name, filterIndex};
}

// Copies the descendants of From but not From itself, which lets the caller pass the invisible
// root items of two trees. Each node's data is copied by value, and a node without data yields an
// item without data.
void CopyTree(QTreeWidgetItem& From, QTreeWidgetItem& To) {
  for (int i = 0; i < From.childCount(); ++i) {
    QTreeWidgetItem* child = From.child(i);
    const TNodeData* data = NodeDataOf(child);
    auto* copy = new TLinkTreeItem(&To, child->text(0), data ? std::optional<TNodeData>(*data) : std::nullopt);
    CopyTree(*child, *copy);
  }
}

}  // namespace

// Answers null when there is no active book window, when the window's focus widget is not one of
// its four recipe editors, or when that editor is hidden. The commands ask again each time they
// run instead of keeping the pointer, since the answer changes with the focus.
plat::TCustomRichViewEdit* TLarderixMainForm::Editor() const {
  TBookForm* form = ActiveBookForm();
  if (!form) return nullptr;
  // The window's focus widget stays while the focus is in the toolbars; a page that
  // was switched away keeps its focus widget hidden.
  QWidget* focused = form->focusWidget();
  for (plat::TRichViewEdit* editor : {form->edDescr, form->edStruct, form->edCook, form->edComment})
    if (focused == editor && editor->isVisible()) return editor;
  return nullptr;
}

// Non-null only while the view page is the current one. Commands that work on both kinds of text
// ask for this first and fall back to Editor.
plat::TRichView* TLarderixMainForm::Viewer() const {
  TBookForm* form = ActiveBookForm();
  return form && form->PageControl->currentWidget() == form->TabView ? form->Viewer : nullptr;
}

// The style belongs to the focused editor, so the pointer should be used at once and not kept
// across a change of focus.
plat::TRVStyle* TLarderixMainForm::rvs() const {
  plat::TCustomRichViewEdit* editor = Editor();
  return editor ? &editor->Style() : nullptr;
}

// Called after a command has altered the text, so that cancelled or refused commands leave the
// item's modified flag alone.
void TLarderixMainForm::MarkItemModified() {
  if (TBookForm* form = ActiveBookForm()) form->isModified = true;
}

// Has to run once, after the actions, font boxes and popup menu exist; a second call would connect
// the handlers again and each command would run twice.
void TLarderixMainForm::ConnectEditorCommands() {
  // Gives the kit's ready-made actions the same notion of the current editor as the commands here.
  RVActions->FocusedEditor = [this] { return Editor(); };
  // The names must match the action table. These rows are already marked connected there, so
  // SetActionConnected is not needed. CatchAtEdge wraps the command because an exception must not
  // leave a slot and pass through Qt's event loop.
  auto on = [this](const char* Name, std::function<void()> Command) {
    connect(Action(QString::fromLatin1(Name)), &QAction::triggered, this,
            [this, Command = std::move(Command)] { CatchAtEdge(this, Command); });
  };
  on("actInsertPicture", [this] { actInsertPictureClick(); });
  on("actImageConvertJpeg", [this] { actImageConvertJpegClick(); });
  on("actImageSaveToFile", [this] { actImageSaveToFileClick(); });
  on("actImageRestoreSize", [this] { actImageRestoreSizeClick(); });
  on("actImageProperties", [this] { actImagePropertiesExecute(); });
  on("actLinkInsert", [this] { actLinkInsertClick(); });
  on("actLinkOpen", [this] { actOpenLinkClick(); });
  on("actLinkCopy", [this] { actCopyLinkClick(); });
  on("actLinkDelete", [this] { actDeleteLinkClick(); });
  on("actEditorInsertCelsius", [this] { actEditorInsertCelsiusExecute(); });

  RVActions->SetExecute(Id::Copy, [this] { CatchAtEdge(this, [this] { actCopyClick(); }); });
  RVActions->SetUpdate(Id::Copy, [this](QAction& Action) { rvActionCopy1Update(Action); });
  RVActions->SetExecute(Id::SelectAll, [this] { CatchAtEdge(this, [this] { rvActionSelectAll1Execute(); }); });
  RVActions->SetUpdate(Id::SelectAll, [this](QAction& Action) { rvActionSelectAll1Update(Action); });
  RVActions->SetExecute(Id::Find, [this] { CatchAtEdge(this, [this] { rvActionFind1Execute(); }); });
  RVActions->SetExecute(Id::FindNext, [this] { CatchAtEdge(this, [this] { rvActionFindNext1Execute(); }); });
  auto viewOrEditor = [this](QAction& Action) { Action.setEnabled(Viewer() || Editor()); };
  RVActions->SetUpdate(Id::Find, viewOrEditor);
  RVActions->SetUpdate(Id::FindNext, viewOrEditor);
  // Paste and the two insertions change the text, so unlike searching they also need an editor
  // that is not read-only.
  auto editActionUpdate = [this](QAction& Action) { Action.setEnabled(Editor() != nullptr && !Editor()->isReadOnly()); };
  for (Id id : {Id::Paste, Id::InsertHLine, Id::InsertSymbol}) RVActions->SetUpdate(id, editActionUpdate);

  FindDialog = new plat::TRVFindDialog(false, this);
  // Non-modal, so the user can go on editing, or switch to another page, between two searches.
  FindDialog->setModal(false);
  // The dialog stays open between searches: its button searches instead of closing it.
  auto* buttons = FindDialog->findChild<QDialogButtonBox*>();
  disconnect(buttons, &QDialogButtonBox::accepted, FindDialog, nullptr);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { CatchAtEdge(this, [this] { FindDialogFind(); }); });

  connect(cbFontName, &QComboBox::textActivated, this, [this] { FontBoxDone(*cbFontName); });
  connect(cbFontSize, &QComboBox::textActivated, this, [this] { FontBoxDone(*cbFontSize); });
  // The cast gives both list elements one type, which the braced list needs. The line edit inside
  // an editable box receives its own key events, so it is watched as well as the box.
  for (QComboBox* box : {static_cast<QComboBox*>(cbFontName), cbFontSize}) {
    box->installEventFilter(this);
    if (box->lineEdit()) box->lineEdit()->installEventFilter(this);
  }
  // aboutToShow fires before the menu is drawn, so the items already fit the caret's position when
  // they appear.
  connect(EditPopupMenu, &QMenu::aboutToShow, this, [this] { CatchAtEdge(this, [this] { EditPopupMenuPopup(); }); });
}

// Shared end of both ways to finish with a font box: picking an entry from the list, and pressing
// Enter, which arrives through FontBoxKeyDown.
void TLarderixMainForm::FontBoxDone(QComboBox& Box) {
  // The change applies to the editor the window last had focused: take the focus back
  // there first.
  if (TBookForm* form = ActiveBookForm())
    if (QWidget* focused = form->focusWidget()) focused->setFocus();
  CatchAtEdge(this, [&] {
    if (&Box == cbFontName)
      actFontNameChange();
    else
      actFontSizeChange();
  });
}

// Returns true when the key has been dealt with, false to let it continue to the box. Return and
// the keypad's Enter are different Qt keys, so both are tested.
bool TLarderixMainForm::FontBoxKeyDown(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(Event)->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  for (QComboBox* box : {static_cast<QComboBox*>(cbFontName), cbFontSize})
    if (Watched == box || Watched == box->lineEdit()) {
      FontBoxDone(*box);
      return true;
    }
  return false;
}

void TLarderixMainForm::EditStyleChanged(plat::TCustomRichViewEdit& Sender) {
  plat::TCustomRichViewEdit* editor = Editor();
  // Notices from an editor that is not the focused one are ignored, or the boxes would show the
  // font of text the user is not working in.
  if (editor != &Sender) return;
  // Keeps an out-of-range number inside the table: with 5 styles, -1 becomes 0 and 7 becomes 4.
  // The table must hold at least one style, since std::clamp requires its lower bound not to
  // exceed the upper.
  const int styleNo = std::clamp(editor->CurTextStyleNo(), 0, editor->Style().TextStyles.Count() - 1);
  const plat::TFontInfo& font = editor->Style().TextStyles[styleNo];
  // While this is set, actFontNameChange and actFontSizeChange return at once, so showing a style
  // in the boxes cannot be taken for the user's choice and applied to the text.
  FUpdating = true;
  cbFontSize->setEditText(QString::number(font.Size));
  cbFontName->SetFontName(font.FontName);
  FUpdating = false;
}

void TLarderixMainForm::actFontNameChange() {
  if (FUpdating) return;
  // Stored before the conversion starts, because rveStyleConversion takes the new name from this
  // member; only the code travels with the call.
  FontName = cbFontName->FontName();
  if (plat::TCustomRichViewEdit* editor = Editor()) {
    editor->ApplyStyleConversion(kConvertFontName);
    MarkItemModified();
  }
}

void TLarderixMainForm::actFontSizeChange() {
  if (FUpdating) return;
  // Works like the font name: the member carries the size to rveStyleConversion, and without a
  // focused editor it is stored but no text changes.
  FontSize = plat::StrToInt(cbFontSize->currentText().toStdString());
  if (plat::TCustomRichViewEdit* editor = Editor()) {
    editor->ApplyStyleConversion(kConvertFontSize);
    MarkItemModified();
  }
}

// Answers which style should replace StyleNo for the conversion named by UserData. The change is
// made on a copy, so other text that uses the old style keeps its look. For size 14 the copy of
// the old style gets Size 14, and the result is the number of an equal style or of a newly added
// one.
void TLarderixMainForm::rveStyleConversion(plat::TCustomRichViewEdit& Sender, int StyleNo, int UserData, bool,
                                           int& NewStyleNo) {
  plat::TFontInfos& styles = Sender.Style().TextStyles;
  plat::TFontInfo font = styles[std::clamp(StyleNo, 0, styles.Count() - 1)];
  switch (UserData) {
    case kConvertFontName: font.FontName = FontName; break;
    case kConvertFontSize: font.Size = FontSize; break;
    case kConvertMakeLink:
      font.Style |= plat::fsUnderline;
      font.Color = plat::clBlue;
      font.Jump = true;
      font.JumpCursor = Sender.Style().JumpCursor;
      break;
    // The underline is cleared and the colour becomes black whatever it was before the link was
    // made, since the earlier colour is not recorded.
    case kConvertRemoveLink:
      font.Style &= ~plat::fsUnderline;
      font.Color = plat::clBlack;
      font.Jump = false;
      break;
    default: break;
  }
  // An equal style is reused where there is one, so repeated conversions do not fill the table
  // with duplicates; a negative result means none was found.
  NewStyleNo = styles.FindSuchStyle(StyleNo, font);
  if (NewStyleNo < 0) {
    font.Standard = false;
    NewStyleNo = styles.Add(font);
  }
}

void TLarderixMainForm::actInsertPictureClick() {
  plat::TCustomRichViewEdit* editor = Editor();
  if (!editor) return;
  const std::optional<std::string> chosen =
      ChooseFileToOpen(this, {QString(), QString::fromUtf8(PictureOpenFilter), 1, {}, {}});
  if (!chosen) return;
  // Loaded before the editor is touched, so a file that fails to load with an exception leaves the
  // text and the modified flag as they were.
  auto graphic = std::make_shared<const plat::TGraphic>(plat::TGraphic::LoadFromFile(*chosen));
  // Picture names are 8-bit text in the engine's code page.
  const QString name = EngineText(ToEngineText(QFileInfo(QString::fromStdString(*chosen)).fileName()));
  editor->InsertPicture(name.toStdU16String(), graphic, plat::TRVVAlign::rvvaBaseline);
  MarkItemModified();
}

void TLarderixMainForm::actImageConvertJpegClick() {
  plat::TCustomRichViewEdit* editor = Editor();
  if (!editor) return;
  std::optional<plat::TRVPictureInfo> picture = CaretPicture(*editor);
  if (!picture || !CanConvertToJpeg(*picture->Graphic)) return;
  // Only the graphic is exchanged in the copied info, so the picture's other properties are
  // written back with the values they had.
  picture->Graphic = std::make_shared<const plat::TGraphic>(picture->Graphic->MakeJpeg(90, true));
  editor->SetCurrentPictureInfo(*picture);
  MarkItemModified();
  SetStatusText("Изображение сконвертировано");
}

// Reads the picture without changing the item, so nothing is marked modified.
void TLarderixMainForm::actImageSaveToFileClick() {
  plat::TCustomRichViewEdit* editor = Editor();
  if (!editor) return;
  const std::optional<plat::TRVPictureInfo> picture = CaretPicture(*editor);
  if (!picture) return;
  const auto [name, filterIndex] = PictureFileSuggestion(*picture);
  const std::optional<std::string> chosen = ChooseFileToSave(
      this, {QString::fromUtf8(kSaveDialogTitle), QString::fromUtf8(PictureSaveFilter), filterIndex, name, {}});
  if (chosen) picture->Graphic->SaveToFile(*chosen);
}

void TLarderixMainForm::actImageRestoreSizeClick() {
  plat::TCustomRichViewEdit* editor = Editor();
  if (!editor) return;
  const std::optional<plat::TRVPictureInfo> picture = CaretPicture(*editor);
  if (!picture) return;
  // Sets the displayed size to the graphic's own width and height, undoing any scaling given to
  // the item.
  editor->SetCurrentItemExtraIntProperty(plat::TRVExtraItemProperty::rvepImageWidth, picture->Graphic->Width());
  editor->SetCurrentItemExtraIntProperty(plat::TRVExtraItemProperty::rvepImageHeight, picture->Graphic->Height());
  MarkItemModified();
}

void TLarderixMainForm::actImagePropertiesExecute() {
  plat::TCustomRichViewEdit* editor = Editor();
  // EditPictureProperties returns false when the dialog refuses the item or the user cancels, and
  // then the item is not marked.
  if (ActiveBookForm() && editor && EditPictureProperties(*editor)) MarkItemModified();
}

void TLarderixMainForm::actLinkInsertClick() {
  plat::TCustomRichViewEdit* editor = Editor();
  TBookForm* form = ActiveBookForm();
  if (!editor || !form) return;
  // The target is read before the selection changes, because with the whole item selected the
  // current item could be the text before it.
  LinkForm->SetHyperLink(editor->GetCurrentTag());
  // With the caret inside an existing link the whole link is selected, so the dialog shows its
  // full text and the insertion below replaces it instead of adding a second link.
  if (CurrentStyleIsLink(*editor)) editor->SelectCurrentItem();
  LinkForm->SetLinkText(editor->GetSelText());
  // The tree is rebuilt at each call, since the book or its sections may have changed since the
  // dialog was last shown.
  LinkForm->TreeView->clear();
  CopyTree(*form->TreeView->invisibleRootItem(), *LinkForm->TreeView->invisibleRootItem());
  if (LinkForm->exec() != QDialog::Accepted) return;
  // The conversion and the insertion affect the style used for typing; it is saved here and put
  // back afterwards so that text typed next does not take the style made for the link.
  const int typingStyle = editor->CurTextStyleNo();
  // Comes before InsertText so that the new text is inserted in the link style. The target travels
  // separately, as the tag of the inserted text.
  editor->ApplyStyleConversion(kConvertMakeLink);
  std::u16string target, text;
  LinkForm->GetHyperLink(target);
  LinkForm->GetLinkText(text);
  editor->InsertText(text, target);
  editor->SetCurTextStyleNo(typingStyle);
  editor->Deselect();
  MarkItemModified();
}

void TLarderixMainForm::actOpenLinkClick() {
  TBookForm* form = ActiveBookForm();
  plat::TCustomRichViewEdit* editor = Editor();
  if (!form || !editor) return;
  const std::u16string tag = editor->GetCurrentTag();
  // The tag is the link's target; an item without one is not a destination, and the command does
  // nothing.
  if (!tag.empty()) form->GotoLink(tag);
}

void TLarderixMainForm::actCopyLinkClick() {
  plat::TCustomRichViewEdit* editor = Editor();
  if (!editor) return;
  const std::u16string tag = editor->GetCurrentTag();
  // Copies the target as stored in the tag, not the visible text. The clipboard keeps its contents
  // when the tag is empty.
  if (!tag.empty()) QApplication::clipboard()->setText(QString::fromStdU16String(tag));
}

void TLarderixMainForm::actDeleteLinkClick() {
  plat::TCustomRichViewEdit* editor = Editor();
  if (!editor || !CurrentStyleIsLink(*editor)) return;
  int startItem, startOffs, endItem, endOffs;
  // SelectCurrentItem below replaces the user's selection, so its bounds are saved here and
  // restored once the link style has been removed.
  editor->GetSelectionBounds(startItem, startOffs, endItem, endOffs, false);
  // The tag goes first: with the item selected, the item at the selection's start
  // would be the text before it.
  editor->SetCurrentTag(u"");
  editor->SelectCurrentItem();
  editor->ApplyStyleConversion(kConvertRemoveLink);
  editor->SetSelectionBounds(startItem, startOffs, endItem, endOffs);
  MarkItemModified();
}

void TLarderixMainForm::actEditorInsertCelsiusExecute() {
  if (plat::TCustomRichViewEdit* editor = Editor()) {
    editor->InsertText(u"°C");
    MarkItemModified();
  }
}

void TLarderixMainForm::actCopyClick() {
  // The composed view takes precedence; an editor is used only when the view page is not shown,
  // and with neither the command does nothing.
  if (plat::TRichView* viewer = Viewer())
    viewer->copy();
  else if (plat::TCustomRichViewEdit* editor = Editor())
    editor->copy();
}

void TLarderixMainForm::rvActionCopy1Update(QAction& Action) {
  plat::TRichView* viewer = Viewer();
  plat::TCustomRichViewEdit* editor = Editor();
  // Follows the same precedence as actCopyClick: while the view is shown only its selection
  // counts, and a selection left in an editor does not enable the command.
  Action.setEnabled((viewer && viewer->SelectionExists()) || (!viewer && editor && editor->SelectionExists()));
  // The font boxes have no update handler of their own, so they are refreshed along with Copy;
  // dropping this handler would leave their enabled state stale.
  cbFontName->setEnabled(editor != nullptr);
  cbFontSize->setEnabled(editor != nullptr);
}

// Falls through view, recipe editor, plain line edit and editable combo box. The application's
// focus widget is consulted only when the book window offers neither of the first two.
void TLarderixMainForm::rvActionSelectAll1Execute() {
  if (plat::TRichView* viewer = Viewer()) {
    viewer->SelectAll();
    viewer->viewport()->update();
  } else if (plat::TCustomRichViewEdit* editor = Editor()) {
    editor->SelectAll();
    editor->viewport()->update();
  } else if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
    edit->selectAll();
  } else if (auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget()); box && box->lineEdit()) {
    box->lineEdit()->selectAll();
  }
}

void TLarderixMainForm::rvActionSelectAll1Update(QAction& Action) {
  QWidget* focused = QApplication::focusWidget();
  auto* box = qobject_cast<QComboBox*>(focused);
  // Mirrors the cases of rvActionSelectAll1Execute, so a new target has to be added in both. An
  // editable combo box is the kind that has a line edit to select in.
  Action.setEnabled(Viewer() || Editor() || qobject_cast<QLineEdit*>(focused) || (box && box->isEditable()));
}

void TLarderixMainForm::rvActionFind1Execute() {
  if (!Viewer() && !Editor()) return;
  FindDialog->show();
  // The dialog may already be open behind another window, where show alone would have no effect.
  FindDialog->raise();
  FindDialog->activateWindow();
}

// Repeats the last search without showing the dialog; with no text entered yet it opens the dialog
// instead.
void TLarderixMainForm::rvActionFindNext1Execute() {
  if (FindDialog->Text().empty())
    rvActionFind1Execute();
  else
    FindDialogFind();
}

void TLarderixMainForm::FindDialogFind() {
  // The target is looked up at each search, so an open dialog follows the user to another page or
  // book window.
  plat::TCustomRichView* target = Viewer();
  if (!target) target = Editor();
  if (!target) return;
  if (!target->SearchText(FindDialog->Text(), FindDialog->Options()))
    ShowMessageBox(this, "Поиск", "Искомый текст не найден", QMessageBox::Warning);
}

void TLarderixMainForm::EditPopupMenuPopup() {
  plat::TCustomRichViewEdit* editor = Editor();
  // Without a focused editor the menu items keep the state of the previous opening.
  if (!editor) return;
  const int itemStyle = editor->GetCurrentItemStyle();
  const bool object = itemStyle == plat::rvsBreak || itemStyle == plat::rvsComponent;
  const std::optional<plat::TRVPictureInfo> picture = CaretPicture(*editor);
  const bool table = editor->InTable();
  const bool link = CurrentStyleIsLink(*editor);
  EditMenuObjectProperties->setVisible(object);
  EditMenuPropertiesSeparator->setVisible(object || picture || table);
  EditMenuPictureSeparator->setVisible(picture.has_value());
  for (const char* name : {"actImageConvertJpeg", "actImageSaveToFile", "actImageRestoreSize", "actImageProperties"})
    Action(QString::fromLatin1(name))->setVisible(picture.has_value());
  // ApplyActionRules leaves the editor menu's actions alone, so this is where the state is set. On
  // a JPEG picture all four picture commands are visible but this one is disabled.
  Action(QStringLiteral("actImageConvertJpeg"))->setEnabled(picture && CanConvertToJpeg(*picture->Graphic));
  EditMenuTableProperties->setVisible(table);
  // The submenu for an existing link and the command that inserts one exclude each other: exactly
  // one is visible, depending on the style at the caret.
  EditMenuLinkSubmenu->setVisible(link);
  EditMenuLinkInsert->setVisible(!link);
}

}  // namespace larderix
