/*
 * Keeps a document in two forms, a list of items and the QTextDocument that the widget shows, and
 * converts between them on demand. Adding or loading items changes the list and drops the built
 * state; Format, or the next show event, builds the Qt document from it. Edits in the widget only
 * mark the list stale, and Model reads it back, with the character range of each item, when it is
 * next asked for. Code that uses FRanges therefore has to call Model first. Selections and mouse
 * events reach items through those ranges, links through the character formats.
 */
#include "platform/richtext/RichView.h"

#include <stdexcept>

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextTable>

#include "platform/richtext/RVFWriter.h"
#include "platform/richtext/RVFloatingLayout.h"
#include "platform/richtext/RVTextFormats.h"

namespace plat {
namespace {

// Splits Text at line ends (LF, or CR LF).
std::vector<std::u16string> Lines(const std::u16string& Text) {
  // Starting with one line means that empty text still gives one empty line, and a final LF gives
  // an empty last one: "a\r\nb\n" becomes "a", "b" and "".
  std::vector<std::u16string> lines(1);
  for (char16_t c : Text) {
    if (c == u'\n')
      lines.emplace_back();
    else if (c != u'\r')
      lines.back() += c;
  }
  return lines;
}

}  // namespace

TCustomRichView::TCustomRichView(TRVStyle& Style, QWidget* Parent) : QTextEdit(Parent), FStyle(&Style) {
  // Without tracking, move events would come only while a button is down, and the link cursor and
  // OnRVMouseMove depend on them. The viewport is the widget that gets the mouse.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  setAcceptRichText(false);
  AttachDocument(document());
  // Build swaps the document under FBuilding, so the caret and selection changes of the swap
  // itself do not reach the handlers.
  connect(this, &QTextEdit::selectionChanged, this, [this] {
    if (OnSelect && !FBuilding) OnSelect();
  });
  connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
    if (OnCaretMove && !FBuilding) OnCaretMove();
  });
}

// FModelStale is reset so that Model does not read the old text back from the widget over the
// emptied list.
void TCustomRichView::Clear() {
  FModel.Clear();
  FModelStale = false;
  ModelChanged();
}

void TCustomRichView::AddNL(std::u16string Text, int StyleNo, int ParaNo) {
  AddItem(TRVItem::MakeText(StyleNo, std::move(Text), 0), ParaNo);
}

void TCustomRichView::AddTextNL(const std::u16string& Text, int StyleNo, int FirstParaNo, int OtherParaNo) {
  std::vector<std::u16string> lines = Lines(Text);
  for (std::size_t i = 0; i < lines.size(); ++i) AddNL(lines[i], StyleNo, i == 0 ? FirstParaNo : OtherParaNo);
}

void TCustomRichView::AddTextBlockNLA(const std::u16string& Text, int StyleNo, int ParaNo) {
  std::u16string joined;
  // U+2028 breaks the line inside a paragraph, so "a\nb" becomes a single text item in one
  // paragraph, where AddTextNL would make two.
  for (const std::u16string& line : Lines(Text)) joined += (joined.empty() ? u"" : u"\u2028") + line;
  AddNL(joined, StyleNo, ParaNo);
}

void TCustomRichView::AddItem(TRVItem Item, int ParaNo) {
  // Model first takes in what was typed into the widget, so the new item lands behind the user's
  // edits. ModelChanged has to follow, because it drops FBuilt and with it the widget's claim to
  // hold the newer text.
  Model().Add(std::move(Item), ParaNo);
  ModelChanged();
}

// Called after each change made to FModel directly. The ranges describe the old text and are
// dropped. With FBuilt false, Model returns FModel as it is; the widget goes on showing the old
// document until Format or the next show event.
void TCustomRichView::ModelChanged() {
  FRanges.clear();
  if (FBuilt) {
    FBuilt = false;
    FBuildPending = true;
  }
}

void TCustomRichView::Format() {
  // A hidden view puts the work off: showEvent builds once, however often Format was called
  // before.
  if (isVisible())
    Build();
  else
    FBuildPending = true;
}

void TCustomRichView::AttachDocument(QTextDocument* Document) {
  // Handlers belong to one document's layout, so every document given to the widget must pass
  // through here, or its pictures, lines and markers would have no size and no drawing. The
  // painter is a child of the document and goes with it.
  Document->documentLayout()->registerHandler(RVObjectType, new TRVObjectPainter(Document));
  new TRVFloatingLayout(*Document);
  connect(Document, &QTextDocument::contentsChanged, this, [this] {
    if (!FBuilding) DocumentEdited();
  });
}

void TCustomRichView::Build() {
  // Built apart from the widget, so that Qt lays it out once, not after every insertion.
  auto* built = new QTextDocument(this);
  built->setDefaultFont(document()->defaultFont());
  // Undo stays off while the content goes in, so the user cannot undo the building of the document
  // step by step.
  built->setUndoRedoEnabled(false);
  QTextCursor cursor(built);
  // For a view already built, Model reads the pending edits from the old document, which is still
  // the widget's at this point, so calling Format again keeps them.
  BuildTextDocument(cursor, Model(), *FStyle);
  built->setUndoRedoEnabled(true);
  FBuilding = true;
  QPointer<QTextDocument> old = document();  // Qt deletes a document it owns
  AttachDocument(built);  // before the widget lays it out, so objects have their sizes
  setDocument(built);
  // A document from an earlier Build is a child of this view and is deleted here. The widget's
  // first document has another parent and is left to Qt; the QPointer turns null if Qt has deleted
  // it already.
  if (old && old->parent() == this) delete old;
  FBuilding = false;
  FBuilt = true;
  FBuildPending = false;
  FModelStale = true;  // ranges are read with the model
  moveCursor(QTextCursor::Start);
  DocumentBuilt();
}

TRVDocument& TCustomRichView::Model() {
  // Reads back only when the widget holds the newer text; otherwise FModel is returned untouched.
  // A re-read replaces all items, so references into the model do not outlive the next edit
  // followed by a call of Model.
  if (FBuilt && FModelStale) {
    FRanges.clear();
    FModel = ReadTextDocument(document()->rootFrame(), &FRanges);
    FModelStale = false;
  }
  return FModel;
}

const TRVDocument& TCustomRichView::Document() { return Model(); }

void TCustomRichView::DocumentEdited() { FModelStale = true; }

void TCustomRichView::showEvent(QShowEvent* Event) {
  QTextEdit::showEvent(Event);
  if (FBuildPending) Build();
}

void TCustomRichView::ScrollTo(int Y) { verticalScrollBar()->setValue(Y); }

void TCustomRichView::SetColor(TColor Color) {
  QPalette p = palette();
  p.setColor(QPalette::Base, ToQColor(Color));
  setPalette(p);
}

std::vector<std::uint8_t> TCustomRichView::SaveRVFToBytes(bool SelectionOnly) {
  // The selection is copied into a temporary document, where the formats keep the item properties,
  // and read back as items from there. A view not yet built has no shown text to select from, so
  // the whole model is written.
  if (SelectionOnly && FBuilt) {
    QTextDocument selected;
    QTextCursor(&selected).insertFragment(textCursor().selection());
    return WriteRVF(ReadTextDocument(selected.rootFrame(), nullptr), *FStyle, RVFOptions);
  }
  return WriteRVF(Model(), *FStyle, RVFOptions);
}

void TCustomRichView::SaveRVFToStream(TStream& Stream, bool SelectionOnly) {
  const std::vector<std::uint8_t> bytes = SaveRVFToBytes(SelectionOnly);
  Stream.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

bool TCustomRichView::ReadStream(TStream& Stream, TRVFContent& Content, TRVFStyleUse Use) {
  // Only the picture flag of the options matters for reading. Styles are mapped only after a
  // successful read, and FRVFError keeps the first error met, or None.
  FRVFError = ReadRVF(Stream, RVFOptions & rvfoIgnoreUnknownPicFmt, Content);
  if (FRVFError == TRVFError::None) FRVFError = MapRVFStyles(Content, *FStyle, RVFOptions, RVFParaStylesReadMode, Use);
  return FRVFError == TRVFError::None;
}

bool TCustomRichView::LoadRVFFromStream(TStream& Stream) {
  TRVFContent content;
  bool loaded = ReadStream(Stream, content, TRVFStyleUse::Replace);
  // A failed load leaves the view empty rather than with its old content. Clearing the stale flag
  // keeps Model from replacing the new items by the widget's text.
  FModel = loaded ? std::move(content.Document) : TRVDocument();
  FModelStale = false;
  ModelChanged();
  return loaded;
}

bool TCustomRichView::AppendRVFFromStream(TStream& Stream, int ParaNo) {
  TRVFContent content;
  if (!ReadStream(Stream, content, TRVFStyleUse::Merge)) return false;
  TRVDocument& model = Model();
  for (std::size_t i = 0; i < content.Document.Items.size(); ++i) {
    TRVItem& item = content.Document.Items[i];
    // ParaNo applies up to the second paragraph of the appended content. With ParaNo 3 and items
    // A, B, then C starting a paragraph, A and B get 3, while C and all after it keep their own
    // numbers. A negative ParaNo changes none.
    if (i > 0 && item.NewParagraph) ParaNo = -1;
    if (ParaNo >= 0) item.ParaNo = ParaNo;
    model.Items.push_back(std::move(item));
  }
  ModelChanged();
  return true;
}

// Walks from the main document into one cell per address, outermost first; an empty path gives the
// main document. A wrong item number throws std::out_of_range, an item that is no table or a cell
// merged away std::invalid_argument.
TRVDocument& TCustomRichView::DocumentAt(const TRVCellPath& Path) {
  TRVDocument* doc = &Model();
  for (const TRVCellAddress& address : Path) {
    TRVItem& item = doc->Items.at(std::size_t(address.ItemNo));
    if (item.Kind != TRVItemKind::Table) throw std::invalid_argument("a cell of an item that is no table");
    TRVTableCell& cell = item.Table->Cell(address.Row, address.Col);
    if (cell.MergedAway) throw std::invalid_argument("a cell merged away");
    doc = &cell.Document;
  }
  return *doc;
}

void TCustomRichView::ChangeItem(const TRVCellPath& Path, int ItemNo, const std::function<bool(TRVItem&)>& Change) {
  // Change returns false when there is nothing to show. DocumentAt has called Model, so FRanges
  // matches the items that ShowItemChange is about to look up.
  if (!Change(DocumentAt(Path).Items.at(std::size_t(ItemNo)))) return;
  if (FBuilt)
    ShowItemChange(Path, ItemNo);
  else
    ModelChanged();
}

void TCustomRichView::ShowItemChange(const TRVCellPath& Path, int ItemNo) {
  // Formats change in place, so every range read before stays valid.
  QTextCursor step(document());
  step.beginEditBlock();
  std::vector<TRVItemRange> ranges = FRanges;
  // FModel is used directly, since Model could read the document again and lose the change not yet
  // shown in it. Once the formats are set, contentsChanged marks the model stale, and the next
  // read finds the change in the widget.
  const TRVDocument* doc = &FModel;
  const TRVItem* changed = nullptr;  // a table shown as a box on the path: shown anew whole
  TRVItemRange changedRange;
  for (const TRVCellAddress& address : Path) {
    const TRVItem& tableItem = doc->Items.at(std::size_t(address.ItemNo));
    const TRVItemRange range = ranges.at(std::size_t(address.ItemNo));
    QTextTable* table = TableAt(range);
    if (!table) {
      changed = &tableItem;
      changedRange = range;
      break;
    }
    // FRanges covers only the main document's items, so each step down reads the ranges of the
    // cell entered, numbered like that cell's own items.
    ranges.clear();
    ReadTextTableCell(table->cellAt(address.Row, address.Col), &ranges);
    doc = &tableItem.Table->Cell(address.Row, address.Col).Document;
  }
  if (!changed) {
    changed = &doc->Items.at(std::size_t(ItemNo));
    changedRange = ranges.at(std::size_t(ItemNo));
  }
  ShowItemFormat(*changed, changedRange);
  step.endEditBlock();
}

// Carries over what formats hold: style and tag for text, the tag for a table, the whole item for
// an object. New wording in a text item is not put into the widget. A table shown as a box has no
// QTextTable and is replaced as an object.
void TCustomRichView::ShowItemFormat(const TRVItem& Item, const TRVItemRange& Range) {
  QTextCursor at(document());
  at.setPosition(Range.Start);
  if (Item.Kind == TRVItemKind::Text && Range.Start == Range.End) {
    // An empty paragraph keeps its text style in its block format.
    QTextBlockFormat format = at.blockFormat();
    format.setProperty(rvpStyleNo, Item.StyleNo);
    format.setProperty(rvpTag, QString::fromStdU16String(Item.Tag));
    at.setBlockFormat(format);
  } else if (Item.Kind == TRVItemKind::Text) {
    at.setPosition(Range.End, QTextCursor::KeepAnchor);
    at.setCharFormat(TextRunFormat(*FStyle, Item.StyleNo, Item.Tag));
  } else if (QTextTable* table = Item.Kind == TRVItemKind::Table ? TableAt(Range) : nullptr) {
    QTextTableFormat format = table->format();
    format.setProperty(rvpTag, QString::fromStdU16String(Item.Tag));
    table->setFormat(format);
  } else {
    ReplaceObjectAt(Range.Start, Item);
  }
}

QTextTable* TCustomRichView::TableAt(const TRVItemRange& Range) {
  QTextCursor probe(document());
  // A table's range starts one character before its first cell: with Start 10, the first cell is
  // at 11. The comparison rules out a surrounding table, which is what currentTable finds for a
  // box inside a cell.
  probe.setPosition(Range.Start + 1);
  QTextTable* table = probe.currentTable();
  return table && table->firstPosition() == Range.Start + 1 ? table : nullptr;
}

void TCustomRichView::ReplaceObjectAt(int Position, const TRVItem& Item) {
  QTextCursor at(document());
  at.setPosition(Position);
  at.setPosition(Position + 1, QTextCursor::KeepAnchor);
  QTextCharFormat old = at.charFormat();
  // The bullet or number is taken over from the old character, so a change to the item does not
  // alter the marker shown.
  QTextCharFormat format = ObjectFormat(Item, old.property(rvpMarkerText).toString());
  if (ObjectPlacement(old) == ObjectPlacement(format)) {
    at.setCharFormat(format);  // Qt keeps the character's floating frame, if it has one
    return;
  }
  // A picture that starts or stops floating, or changes its side, needs a character
  // with another frame: the old one is put anew where it stood, the caret kept.
  QTextCursor caret = textCursor();
  // Anchor and position are kept apart, so a selection made backwards stays backwards.
  const int anchor = caret.anchor(), position = caret.position();
  at.beginEditBlock();
  at.removeSelectedText();
  InsertObject(at, format);
  at.endEditBlock();
  caret.setPosition(anchor);
  caret.setPosition(position, QTextCursor::KeepAnchor);
  setTextCursor(caret);
}

void TCustomRichView::SelectAll() { selectAll(); }

void TCustomRichView::Deselect() {
  QTextCursor cursor = textCursor();
  cursor.clearSelection();
  setTextCursor(cursor);
}

bool TCustomRichView::SelectionExists() { return textCursor().hasSelection(); }

std::u16string TCustomRichView::GetSelText() {
  QString text = textCursor().selectedText();
  // Qt separates selected paragraphs by U+2029, so "ab" and "cd" in two paragraphs give
  // "ab\r\ncd". Pictures, lines and markers leave nothing behind.
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  text.remove(QChar::ObjectReplacementCharacter);
  return text.toStdU16String();
}

int TCustomRichView::ItemAtPosition(int Position) {
  // Called for its effect on FRanges. Ends are exclusive except for an empty item: with ranges 0-3
  // and 3-5, position 3 belongs to the second item, and 5 is found only by the backward pass
  // below.
  Model();
  for (std::size_t i = 0; i < FRanges.size(); ++i) {
    const TRVItemRange& range = FRanges[i];
    bool inside = Position >= range.Start && (Position < range.End || (Position == range.End && range.Start == range.End));
    if (inside) return int(i);
  }
  // At the end of a paragraph: its last item.
  for (std::size_t i = FRanges.size(); i-- > 0;)
    if (FRanges[i].End == Position) return int(i);
  return -1;
}

std::pair<int, int> TCustomRichView::ItemOffset(int Position) {
  int itemNo = ItemAtPosition(Position);
  if (itemNo < 0) return {-1, -1};
  const TRVItemRange& range = FRanges[std::size_t(itemNo)];
  bool text = Model().Items[std::size_t(itemNo)].Kind == TRVItemKind::Text;
  // Offsets in text count from 1: position 7 in a text starting at 5 is offset 3. Other items know
  // only 0, before, and 1, after.
  return {itemNo, text ? Position - range.Start + 1 : (Position > range.Start ? 1 : 0)};
}

// The reverse of ItemOffset, so offset 3 in a text starting at 5 gives 7; offsets beyond the item
// are clamped to its ends. The caller must have called Model already, because a re-read here would
// clear the ranges that the reference points into.
int TCustomRichView::PositionOf(int ItemNo, int Offs) {
  const TRVItemRange& range = FRanges.at(std::size_t(ItemNo));
  bool text = Model().Items.at(std::size_t(ItemNo)).Kind == TRVItemKind::Text;
  return std::clamp(text ? range.Start + Offs - 1 : (Offs > 0 ? range.End : range.Start), range.Start, range.End);
}

void TCustomRichView::GetSelectionBounds(int& StartItemNo, int& StartOffs, int& EndItemNo, int& EndOffs,
                                         bool Normalize) {
  StartItemNo = StartOffs = EndItemNo = EndOffs = -1;
  if (!FBuilt) return;
  Model();
  QTextCursor cursor = textCursor();
  // Without Normalize the start is the anchor and the end the caret, so a selection made backwards
  // comes out with its ends reversed. All four values stay -1 before the view is built.
  int start = Normalize ? cursor.selectionStart() : cursor.anchor();
  int end = Normalize ? cursor.selectionEnd() : cursor.position();
  std::tie(StartItemNo, StartOffs) = ItemOffset(start);
  std::tie(EndItemNo, EndOffs) = ItemOffset(end);
}

void TCustomRichView::SetSelectionBounds(int StartItemNo, int StartOffs, int EndItemNo, int EndOffs) {
  if (!FBuilt) return;
  Model();
  QTextCursor cursor(document());
  // The first bound becomes the anchor and the second the caret, so reversed bounds select
  // backwards. The item numbers must exist, or PositionOf throws.
  cursor.setPosition(PositionOf(StartItemNo, StartOffs));
  cursor.setPosition(PositionOf(EndItemNo, EndOffs), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
}

int TCustomRichView::GetCurrentItemNo() {
  if (!FBuilt) return Model().Items.empty() ? -1 : 0;
  QTextCursor cursor = CurrentItemCursor();
  return ItemAtPosition(cursor.selectionStart());
}

QTextCursor TCustomRichView::CurrentItemCursor() {
  QTextCursor caret = textCursor();
  QTextBlock block = caret.block();
  int at = caret.hasSelection() ? caret.selectionStart() : caret.position();
  auto object = [](const QTextCharFormat& f) { return f.objectType() == RVObjectType; };
  QTextFragment before, after;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    QTextFragment f = it.fragment();
    // before holds the character left of the caret, after the one to its right. For a fragment at
    // 4 of length 5, a caret at 4 sets only after, at 9 only before, and at 6 both.
    if (f.position() < at && at <= f.position() + f.length()) before = f;
    if (f.position() <= at && at < f.position() + f.length()) after = f;
  }
  QTextCursor item(document());
  auto selectChar = [&](int pos) {
    item.setPosition(pos);
    item.setPosition(pos + 1, QTextCursor::KeepAnchor);
  };
  // An object selected by itself comes first, then one left of the caret, one right of it, and
  // last the text run on the left or right. Without the first test, a selected picture would lose
  // to another directly before it.
  if (caret.hasSelection() && after.isValid() && object(after.charFormat()) && caret.selectionEnd() == at + 1)
    selectChar(at);
  else if (before.isValid() && object(before.charFormat()))
    selectChar(at - 1);
  else if (after.isValid() && object(after.charFormat()))
    selectChar(at);
  else if (QTextFragment f = before.isValid() ? before : after; f.isValid()) {
    item.setPosition(f.position());
    item.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
  } else {
    // An empty paragraph has no fragments; the cursor without a selection tells the callers to
    // look at the block format instead.
    item.setPosition(at);
  }
  return item;
}

int TCustomRichView::GetCurrentItemStyle() {
  QTextCursor item = CurrentItemCursor();
  if (!item.hasSelection()) return item.block().blockFormat().intProperty(rvpStyleNo);
  QTextCursor probe(document());
  // QTextCursor::charFormat describes the character before the cursor, hence the step past the
  // item's first one.
  probe.setPosition(item.selectionStart() + 1);
  QTextCharFormat format = probe.charFormat();
  if (format.objectType() == RVObjectType) return ObjectItem(format).GetStyle();
  return format.intProperty(rvpStyleNo);
}

std::u16string TCustomRichView::GetCurrentTag() {
  QTextCursor item = CurrentItemCursor();
  QTextCursor probe(document());
  probe.setPosition(item.hasSelection() ? item.selectionStart() + 1 : item.position());
  if (!item.hasSelection()) return PropertyText(item.block().blockFormat(), rvpTag);
  return PropertyText(probe.charFormat(), rvpTag);
}

bool TCustomRichView::InTable() { return textCursor().currentTable() != nullptr; }

bool TCustomRichView::SearchText(const std::u16string& Text, TRVSearchOptions Options) {
  if (!FBuilt) return SearchModel(Text, Options);
  bool down = Options & rvsroDown;
  QTextCursor caret = textCursor();
  // Starting behind the current match, or before it when going up, lets repeated calls move on
  // from match to match. There is no wrap-around: at the end the result is false and the selection
  // stays.
  int from = down ? caret.selectionEnd() : caret.selectionStart();
  QTextBlock block = document()->findBlock(from);
  for (; block.isValid(); block = down ? block.next() : block.previous()) {
    std::vector<QTextFragment> fragments;
    for (auto it = block.begin(); !it.atEnd(); ++it) fragments.push_back(it.fragment());
    if (!down) std::reverse(fragments.begin(), fragments.end());
    for (const QTextFragment& f : fragments) {
      // Each run of one format is searched by itself, so a match cannot span an object or a change
      // of style.
      if (f.charFormat().objectType() != QTextFormat::NoObject) continue;
      int start = f.position(), end = f.position() + f.length();
      if (down ? end <= from : start >= from) continue;
      // Where the search starts within the run: for a run at 20 of length 10 and a caret at 25 it
      // is 5. Runs wholly ahead give 0 going down and their full length going up.
      int local = std::clamp(from - start, 0, f.length());
      int found = FindInItemText(f.text().toStdU16String(), Text, local, Options);
      if (found < 0) continue;
      QTextCursor match(document());
      match.setPosition(start + found);
      match.setPosition(start + found + int(Text.size()), QTextCursor::KeepAnchor);
      setTextCursor(match);
      ensureCursorVisible();
      return true;
    }
  }
  return false;
}

bool TCustomRichView::SearchModel(const std::u16string& Text, TRVSearchOptions Options) {
  // Before the view is built there is nothing to select, so this only tells whether the text
  // occurs anywhere, nested cells included. The std::function lets the lambda call itself by name.
  std::function<bool(const TRVDocument&)> search = [&](const TRVDocument& doc) {
    for (const TRVItem& item : doc.Items) {
      if (item.Kind == TRVItemKind::Text && FindInItemText(item.Text, Text, 0, Options | rvsroDown) >= 0) return true;
      if (item.Kind == TRVItemKind::Table)
        for (int r = 0; r < item.Table->RowCount(); ++r)
          for (int c = 0; c < item.Table->ColCount(); ++c)
            if (search(item.Table->Cell(r, c).Document)) return true;
    }
    return false;
  };
  return search(Model());
}

std::u16string TCustomRichView::LinkAt(const QPoint& ViewportPos) {
  // hitTest expects document coordinates, so the scroll offsets are added. An exact hit gives -1
  // beside the text, so blank space next to a link is no link.
  int pos = document()->documentLayout()->hitTest(ViewportPos + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), Qt::ExactHit);
  if (pos < 0) return {};
  QTextCursor probe(document());
  probe.setPosition(pos + 1);
  QTextCharFormat format = probe.charFormat();
  // A hot picture is a link by its kind, a text run by the Jump flag of its style. The tag is the
  // target, and a link without one counts as no link.
  bool link = format.objectType() == RVObjectType
                  ? format.intProperty(rvpItemKind) == int(TRVItemKind::HotPicture)
                  : FStyle->TextStyles.Count() > format.intProperty(rvpStyleNo) &&
                        FStyle->TextStyles[format.intProperty(rvpStyleNo)].Jump;
  return link ? PropertyText(format, rvpTag) : std::u16string();
}

int TCustomRichView::ItemAt(const QPoint& ViewportPos) {
  // Unlike LinkAt this takes the nearest text position, so a point in blank space can still give
  // an item.
  int pos = cursorForPosition(ViewportPos).position();
  return ItemAtPosition(pos);
}

void TCustomRichView::focusInEvent(QFocusEvent* Event) {
  QTextEdit::focusInEvent(Event);
  if (OnFocusIn) OnFocusIn();
}

bool TCustomRichView::FollowsLinkOn(const QMouseEvent*) const { return true; }

void TCustomRichView::mousePressEvent(QMouseEvent* Event) {
  FPressedLink = FollowsLinkOn(Event) ? LinkAt(Event->position().toPoint()) : std::u16string();
  // A press on a link is kept from QTextEdit, so it neither moves the caret nor starts a
  // selection. OnRVMouseDown is told either way.
  if (FPressedLink.empty()) QTextEdit::mousePressEvent(Event);
  if (OnRVMouseDown)
    OnRVMouseDown(Event->button(), ItemAt(Event->position().toPoint()), Event->position().toPoint().x(),
                  Event->position().toPoint().y());
}

void TCustomRichView::mouseReleaseEvent(QMouseEvent* Event) {
  QTextEdit::mouseReleaseEvent(Event);
  if (OnRVMouseUp)
    OnRVMouseUp(Event->button(), ItemAt(Event->position().toPoint()), Event->position().toPoint().x(),
                Event->position().toPoint().y());
  // The pressed link is forgotten before OnJump runs. The jump happens only if the button is
  // released over a link with the same tag, so dragging away cancels it.
  std::u16string link = std::move(FPressedLink);
  FPressedLink.clear();
  if (!link.empty() && link == LinkAt(Event->position().toPoint()) && OnJump) OnJump(link);
}

void TCustomRichView::mouseMoveEvent(QMouseEvent* Event) {
  QTextEdit::mouseMoveEvent(Event);
  std::u16string link = LinkAt(Event->position().toPoint());
  viewport()->setCursor(link.empty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
  if (OnRVMouseMove) OnRVMouseMove(link);
}

void TCustomRichView::mouseDoubleClickEvent(QMouseEvent* Event) {
  QTextEdit::mouseDoubleClickEvent(Event);
  if (OnRVDblClick) OnRVDblClick();
}

TRichView::TRichView(TRVStyle& Style, QWidget* Parent) : TCustomRichView(Style, Parent) {
  setReadOnly(true);
  // Set after setReadOnly, which chooses interaction flags of its own and would overwrite these.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

}  // namespace plat
