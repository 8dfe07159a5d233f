#pragma once
// TCustomRichView: a rich-text widget over QTextEdit that holds a document of items
// numbered by a shared style sheet (TRVStyle). TRichView is its read-only face.
//
// The document lives as a model (TRVDocument) until Format() shows it: then it is put
// into the widget's QTextDocument, whose edits keep each run's style number in the
// formats (RVTextFormats.h), and the model is read back from it when asked for. A
// widget that is never shown (a conversion editor) never builds or lays out: loading,
// items, select all, paragraph styles, search and saving then work on the model.

#include <functional>
#include <string>
#include <vector>

#include <QTextEdit>

class QTextTable;

#include "platform/richtext/RVData.h"
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVFOptions.h"
#include "platform/richtext/RVFStyleMapper.h"
#include "platform/richtext/RVSearch.h"
#include "platform/richtext/RVStyle.h"
#include "platform/richtext/RVTextDocumentBuilder.h"
#include "platform/rtl/Stream.h"

namespace plat {

enum TRVOption : std::uint32_t {
  rvoCtrlJumps = 1 << 0,  // an editor follows a link on Ctrl+click
};
using TRVOptions = std::uint32_t;

// Properties of the current item that GetCurrentItemExtraIntProperty reads.
enum class TRVExtraItemProperty { rvepImageWidth, rvepImageHeight, rvepSpacing };

struct TRVPictureInfo {
  std::u16string Name;
  std::shared_ptr<const TGraphic> Graphic;
  TRVVAlign VAlign = TRVVAlign::rvvaBaseline;
  std::u16string Tag;
};

class TCustomRichView : public QTextEdit {
  Q_OBJECT

public:
  explicit TCustomRichView(TRVStyle& Style, QWidget* Parent = nullptr);

  TRVStyle& Style() const { return *FStyle; }
  void SetStyle(TRVStyle& Style) { FStyle = &Style; }

  TRVFOptions RVFOptions = rvfoSavePicturesBody | rvfoSaveControlsBody | rvfoConvUnknownStylesToZero | rvfoSaveBinary;
  TRVFReaderStyleMode RVFParaStylesReadMode = TRVFReaderStyleMode::rvf_sInsertMerge;
  TRVOptions Options = 0;
  // Why the last stream was refused (RVFErrorText gives the message).
  TRVFError RVFError() const { return FRVFError; }

  // Building: items are added to the model; Format shows them.
  void Clear();
  // Text in StyleNo; ParaNo -1 continues the last paragraph.
  void AddNL(std::u16string Text, int StyleNo, int ParaNo);
  // A paragraph per line (lines end with LF or CR LF).
  void AddTextNL(const std::u16string& Text, int StyleNo, int FirstParaNo, int OtherParaNo);
  // One new paragraph; its line breaks become line separators.
  void AddTextBlockNLA(const std::u16string& Text, int StyleNo, int ParaNo);
  void AddItem(TRVItem Item, int ParaNo);
  void Format();
  void ScrollTo(int Y);
  void SetColor(TColor Color);

  // The document stream.
  std::vector<std::uint8_t> SaveRVFToBytes(bool SelectionOnly);
  void SaveRVFToStream(TStream& Stream, bool SelectionOnly);
  bool LoadRVFFromStream(TStream& Stream);
  // Adds the stream's paragraphs at the end; ParaNo >= 0 styles the first of them.
  bool AppendRVFFromStream(TStream& Stream, int ParaNo);

  // Items of the top level, numbered from 0; RVData's cells lead to those of tables.
  const TRVDocument& Document();
  TCustomRVData RVData() { return TCustomRVData(*this, {}); }
  int ItemCount() { return RVData().ItemCount(); }
  int GetItemStyle(int ItemNo) { return RVData().GetItemStyle(ItemNo); }
  std::u16string GetItemText(int ItemNo) { return RVData().GetItemText(ItemNo); }
  std::u16string GetItemTag(int ItemNo) { return RVData().GetItemTag(ItemNo); }
  int GetItemPara(int ItemNo) { return RVData().GetItemPara(ItemNo); }
  int GetOffsBeforeItem(int ItemNo) { return RVData().GetOffsBeforeItem(ItemNo); }
  int GetOffsAfterItem(int ItemNo) { return RVData().GetOffsAfterItem(ItemNo); }
  TRVPictureInfo GetPictureInfo(int ItemNo) { return RVData().GetPictureInfo(ItemNo); }
  void SetItemTag(int ItemNo, const std::u16string& Tag) { RVData().SetItemTag(ItemNo, Tag); }
  void SetItemStyle(int ItemNo, int StyleNo) { RVData().SetItemStyle(ItemNo, StyleNo); }
  void SetPictureInfo(int ItemNo, const TRVPictureInfo& Info) { RVData().SetPictureInfo(ItemNo, Info); }

  // Selection and caret.
  void SelectAll();
  void Deselect();
  bool SelectionExists();
  std::u16string GetSelText();
  // The selection as items of the top level and caret offsets in them (see
  // GetOffsBeforeItem); Normalize puts the start before the end, else the start is
  // where the selection began. -1 everywhere when nothing is shown.
  void GetSelectionBounds(int& StartItemNo, int& StartOffs, int& EndItemNo, int& EndOffs, bool Normalize);
  void SetSelectionBounds(int StartItemNo, int StartOffs, int EndItemNo, int EndOffs);
  // The item of the top level under the caret (a table for a caret in a cell), or -1.
  int GetCurrentItemNo();
  int GetCurrentItemStyle();
  std::u16string GetCurrentTag();
  bool InTable();
  // Searches from the caret; selects and shows what it finds. A widget not shown
  // searches its whole model.
  bool SearchText(const std::u16string& Text, TRVSearchOptions Options);

  // The item under a point of the viewport: its number at the top level, or -1.
  int ItemAt(const QPoint& ViewportPos);

  std::function<void(const std::u16string& Target)> OnJump;
  // The link target under the mouse; empty off links.
  std::function<void(const std::u16string& Target)> OnRVMouseMove;
  std::function<void(Qt::MouseButton Button, int ItemNo, int X, int Y)> OnRVMouseDown;
  std::function<void(Qt::MouseButton Button, int ItemNo, int X, int Y)> OnRVMouseUp;
  std::function<void()> OnRVDblClick;
  std::function<void()> OnSelect;
  std::function<void()> OnCaretMove;
  std::function<void()> OnFocusIn;

protected:
  // Whether the QTextDocument shows the document (the model may then be stale).
  bool Built() const { return FBuilt; }
  // The model, read back from the QTextDocument when that was edited.
  TRVDocument& Model();
  // The model was changed directly: shown again with the next Format or now when built.
  void ModelChanged();
  void Build();
  // The QTextDocument changed by an edit.
  virtual void DocumentEdited();
  // The QTextDocument shows the document anew, the caret at its start.
  virtual void DocumentBuilt() {}
  // The item of the top level at a document position.
  int ItemAtPosition(int Position);
  // A document position as an item and an offset in it, and back.
  std::pair<int, int> ItemOffset(int Position);
  int PositionOf(int ItemNo, int Offs);
  // A cursor over the current item's characters (anywhere, also in a cell).
  QTextCursor CurrentItemCursor();
  bool LoadingOrBuilding() const { return FBuilding; }

  // Gives the object character at Position the look and data of Item, in one undo
  // step; a list marker keeps the bullet or number it shows.
  void ReplaceObjectAt(int Position, const TRVItem& Item);

  // The link target at a viewport point, or empty.
  std::u16string LinkAt(const QPoint& ViewportPos);

  void showEvent(QShowEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  // Whether a click on a link follows it.
  virtual bool FollowsLinkOn(const QMouseEvent* Event) const;

private:
  friend class TCustomRVData;
  // The model's document at the end of Path; a path through a cell that is merged
  // away or through an item that is no table raises std::invalid_argument.
  TRVDocument& DocumentAt(const TRVCellPath& Path);
  // Lets Change alter an item of the document at Path; when it did, the change is shown.
  void ChangeItem(const TRVCellPath& Path, int ItemNo, const std::function<bool(TRVItem&)>& Change);
  // Puts the model's item at Path and ItemNo into the QTextDocument's formats.
  void ShowItemChange(const TRVCellPath& Path, int ItemNo);
  // Gives the characters, block or table at Range the formats of Item.
  void ShowItemFormat(const TRVItem& Item, const TRVItemRange& Range);
  // The table whose item stands at Range, or none (a table shown as a box).
  QTextTable* TableAt(const TRVItemRange& Range);
  // Draws the document's pictures, lines and markers, keeps its floating pictures
  // placed, and reports its edits.
  void AttachDocument(QTextDocument* Document);
  bool ReadStream(TStream& Stream, TRVFContent& Content, TRVFStyleUse Use);
  bool SearchModel(const std::u16string& Text, TRVSearchOptions Options);

  TRVStyle* FStyle;
  TRVDocument FModel;
  std::vector<TRVItemRange> FRanges;  // of the model's items, while it is read back
  bool FBuilt = false;
  bool FBuildPending = false;
  bool FModelStale = false;
  bool FBuilding = false;
  TRVFError FRVFError = TRVFError::None;
  std::u16string FPressedLink;
};

class TRichView : public TCustomRichView {
  Q_OBJECT

public:
  explicit TRichView(TRVStyle& Style, QWidget* Parent = nullptr);
};

}  // namespace plat
