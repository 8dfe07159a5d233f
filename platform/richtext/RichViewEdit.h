#pragma once
// TCustomRichViewEdit: the editor. Every edit is one undo step (an undo group joins
// several); the typing style is a text-style number of the shared sheet; style
// changes go through the style-conversion event, which names the number to use.
// Copy offers the document stream (a private type, with style tables) and plain text,
// never HTML; paste takes the stream (styles merged into the sheet), else plain text
// in the typing style.

#include "platform/richtext/RichView.h"

class QMimeData;

namespace plat {

enum class TRVUndoType { rvutModifyItem };

// The clipboard type of the document stream.
inline constexpr const char* RVFMimeType = "application/x-larderix-richtext";

class TCustomRichViewEdit : public TCustomRichView {
  Q_OBJECT

public:
  explicit TCustomRichViewEdit(TRVStyle& Style, QWidget* Parent = nullptr);

  // The editor that current-item calls act on: this one, wherever the caret is.
  TCustomRichViewEdit* GetTopLevelEditor() { return this; }

  int CurTextStyleNo();
  void SetCurTextStyleNo(int StyleNo);
  int CurParaStyleNo();

  void ApplyParaStyle(int ParaNo);
  // Calls OnStyleConversion for each selected run (or for the typing style when
  // nothing is selected) and gives each the number it returns.
  void ApplyStyleConversion(int UserData);
  // Changes a copy of each selected run's style (or of the typing style) and uses the
  // equal style of the sheet, added when there is none.
  void ApplyTextStyleChange(const std::function<void(TFontInfo&)>& Change);
  // The same for the paragraph style of each selected paragraph.
  void ApplyParaStyleChange(const std::function<void(TParaInfo&)>& Change);
  // Sets or clears the page break before the caret's paragraph.
  void SetPageBreak(bool PageBreak);
  bool PageBreakAtCaret();
  // Puts a marker of ListNo before each selected paragraph, or takes markers away
  // when ListNo is -1 or the first paragraph already starts with one of ListNo.
  void ToggleList(int ListNo);
  // Replaces the selected text by Change's result, keeping each run's style.
  void ChangeSelectedText(const std::function<std::u16string(const std::u16string&)>& Change);
  // Replaces the selection; LF starts a new paragraph.
  bool InsertText(const std::u16string& Text, const std::u16string& Tag = u"");
  bool InsertPicture(const std::u16string& Name, std::shared_ptr<const TGraphic> Graphic, TRVVAlign VAlign);
  // Inserts a line, a list marker or a picture item at the caret.
  bool InsertItem(const TRVItem& Item);
  bool InsertRVFFromStream(TStream& Stream);
  // A table of empty cells in the typing and paragraph styles, at the caret.
  bool InsertTable(int Rows, int Cols);

  void SelectCurrentItem();
  void SetCurrentTag(const std::u16string& Tag);
  TRVPictureInfo GetCurrentPictureInfo();
  void SetCurrentPictureInfo(const TRVPictureInfo& Info);
  // The horizontal line at the caret; false when the caret's item is none.
  bool GetCurrentLineInfo(TRVLineData& Line);
  void SetCurrentLineInfo(const TRVLineData& Line);
  int GetCurrentItemExtraIntProperty(TRVExtraItemProperty Property);
  void SetCurrentItemExtraIntProperty(TRVExtraItemProperty Property, int Value);

  void BeginUndoGroup(TRVUndoType UndoType);
  // True starts joining edits into the group begun last; false ends it.
  void SetUndoGroupMode(bool GroupUndo);
  void Undo() { undo(); }
  void Redo() { redo(); }
  void ClearUndo() { document()->clearUndoRedoStacks(); }

  // Dotted lines along the cells of tables that show no border of their own, in every
  // editor; they are only shown, never stored.
  static bool TableGridShown();
  static void SetTableGridShown(bool Shown);

  std::function<void()> OnChange;
  std::function<void()> OnCurTextStyleChanged;
  std::function<void()> OnCurParaStyleChanged;
  std::function<void(TCustomRichViewEdit& Sender, int StyleNo, int UserData, bool AppliedToText, int& NewStyleNo)>
      OnStyleConversion;
  std::function<void(TCustomRichViewEdit& Sender, bool& DoDefault)> OnPaste;

protected:
  void DocumentEdited() override;
  void DocumentBuilt() override { CaretMoved(); }
  bool FollowsLinkOn(const QMouseEvent* Event) const override;
  void paintEvent(QPaintEvent* Event) override;
  QMimeData* createMimeDataFromSelection() const override;
  bool canInsertFromMimeData(const QMimeData* Source) const override;
  void insertFromMimeData(const QMimeData* Source) override;

private:
  // Fires the style events when the caret's styles changed; an empty paragraph gives
  // its text style to typing.
  void CaretMoved();
  // Gives each selected run (or the typing style) the number Convert returns.
  void ConvertTextStyles(const std::function<int(int StyleNo, bool AppliedToText)>& Convert);
  // Calls Visit with a cursor on each paragraph the selection touches, in one undo step.
  void ForSelectedBlocks(const std::function<void(QTextCursor& Block)>& Visit);
  // Ensures the QTextDocument shows the document, for calls that need a caret.
  void NeedBuilt();
  // The caret's item as an object character's format, or none.
  std::optional<QTextCharFormat> CurrentObjectFormat(QTextCursor& Item);
  void ReplaceCurrentObject(const TRVItem& Item);
  void InsertDocument(const TRVDocument& Document);

  int FLastTextStyle = -1;
  int FLastParaStyle = -1;
  QTextCursor FUndoGroupCursor;
  bool FUndoGroupOpen = false;
};

class TRichViewEdit : public TCustomRichViewEdit {
  Q_OBJECT

public:
  using TCustomRichViewEdit::TCustomRichViewEdit;
};

}  // namespace plat
