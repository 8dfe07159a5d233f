/*
 * Turns editing commands into cursor edits of the shown QTextDocument, whose formats carry the
 * style numbers, tags and item data. Editing commands have the model built into the widget before
 * they take the text cursor, and those with several steps group them in an edit block to undo as
 * one. Commands on the current object read its format into an item, alter that copy and put it
 * back. Caret and format signals meet in CaretMoved, which corrects the format for typing and
 * reports style changes. The clipboard carries the document stream beside RTF and plain text, and
 * a paste tries the richest form first. Dotted grid lines are painted over the text under one flag
 * shared by all editors.
 */
#include "platform/richtext/RichViewEdit.h"

#include <algorithm>
#include <limits>
#include <optional>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextTable>

#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RVClipboardFormats.h"
#include "platform/richtext/RVTextFormats.h"

namespace plat {
namespace {

// Every paragraph of Document, those of its tables' cells too, takes ParaNo.
void SetParaStyleEverywhere(TRVDocument& Document, int ParaNo) {
  for (TRVItem& item : Document.Items) {
    // A table item takes the number itself before its cells are entered; the recursion ends at
    // documents that hold no table.
    item.ParaNo = ParaNo;
    if (item.Kind != TRVItemKind::Table) continue;
    for (int row = 0; row < item.Table->RowCount(); ++row)
      for (int col = 0; col < item.Table->ColCount(); ++col)
        SetParaStyleEverywhere(item.Table->Cell(row, col).Document, ParaNo);
  }
}

// One flag for all editors in the process, so a change has to repaint each of them (see
// SetTableGridShown).
bool GTableGridShown = true;

// Whether a cell of Table lacks a border on some side, so that grid lines show it.
bool CellShowsNoBorder(const QTextTable& Table, const QTextTableCell& Cell) {
  QTextCharFormat format = Cell.format();
  // A table border of 0 or less leaves every cell without one. Otherwise a cell without
  // rvpCellBorders counts as fully bordered, and one with it counts as lacking a side unless its
  // value is exactly AllCellBorders.
  return Table.format().border() <= 0 ||
         (format.hasProperty(rvpCellBorders) && format.intProperty(rvpCellBorders) != AllCellBorders);
}

// The content of a laid-out cell: its blocks from their left edge to the end of their
// lines (as wide as the cell allows, whatever the text) and from top to bottom.
QRectF CellContent(QAbstractTextDocumentLayout& Layout, const QTextTableCell& Cell) {
  QRectF content;
  for (auto it = Cell.begin(); !it.atEnd(); ++it) {
    QTextBlock block = it.currentBlock();
    // Blocks not laid out yet have no lines to measure. A cell with only such blocks gives a null
    // rectangle, which PaintGrid skips.
    if (!block.isValid() || !block.layout() || block.layout()->lineCount() == 0) continue;
    QRectF rect = Layout.blockBoundingRect(block);
    QTextLine line = block.layout()->lineAt(0);
    // The right edge comes from the width given to the first line, not from the length of its
    // text, so short text does not narrow the cell. With a block left of 10, a line x of 4, a line
    // width of 80 and a right margin of 6 the edge is at 100.
    rect.setRight(rect.left() + line.x() + line.width() + block.blockFormat().rightMargin());
    content = content.isNull() ? rect : content.united(rect);
  }
  return content;
}

// Draws the edges of Table's cells that show no border, then those of the tables
// nested in it. A column reaches from the leftmost content edge of its cells to the
// rightmost, a row likewise from top to bottom, both widened by the cell padding.
void PaintGrid(QPainter& Painter, QAbstractTextDocumentLayout& Layout, QTextTable& Table) {
  constexpr qreal none = std::numeric_limits<qreal>::max();
  // Left and top start at the largest value and right and bottom at its negative, so that the
  // first cell measured replaces them through min and max.
  std::vector<qreal> left(std::size_t(Table.columns()), none), right(left.size(), -none);
  std::vector<qreal> top(std::size_t(Table.rows()), none), bottom(top.size(), -none);
  std::vector<QTextTableCell> gridCells;
  for (int r = 0; r < Table.rows(); ++r)
    for (int c = 0; c < Table.columns(); ++c) {
      QTextTableCell cell = Table.cellAt(r, c);
      QRectF content = CellContent(Layout, cell);
      // Qt returns a merged cell for every grid position it covers, so it is counted only at its
      // own first row and column. A cell at row 1, column 0 spanning two columns is also returned
      // for column 1, but its column() is still 0.
      if (cell.row() != r || cell.column() != c || content.isNull()) continue;
      left[std::size_t(c)] = std::min(left[std::size_t(c)], content.left());
      top[std::size_t(r)] = std::min(top[std::size_t(r)], content.top());
      // A spanning cell sets the left edge of its first column but the right edge of its last:
      // from column 1 with a span of 2 it widens column 2. Rows work likewise.
      std::size_t lastCol = std::size_t(c + cell.columnSpan() - 1), lastRow = std::size_t(r + cell.rowSpan() - 1);
      right[lastCol] = std::max(right[lastCol], content.right());
      bottom[lastRow] = std::max(bottom[lastRow], content.bottom());
      if (CellShowsNoBorder(Table, cell)) gridCells.push_back(cell);
    }
  qreal padding = Table.format().cellPadding();
  // Drawing waits until all cells are measured, because a later row can still widen a column. Each
  // cell listed here has itself set the four edges it reads, so none of the starting values
  // reaches the rectangle.
  for (const QTextTableCell& cell : gridCells) {
    QRectF rect(QPointF(left[std::size_t(cell.column())], top[std::size_t(cell.row())]),
                QPointF(right[std::size_t(cell.column() + cell.columnSpan() - 1)],
                        bottom[std::size_t(cell.row() + cell.rowSpan() - 1)]));
    // Content edges lie inside the padding, so the rectangle grows outwards: content from 100 to
    // 180 with a padding of 4 is framed from 96 to 184.
    Painter.drawRect(rect.adjusted(-padding, -padding, padding, padding));
  }
  for (QTextFrame* child : Table.childFrames())
    if (auto* nested = qobject_cast<QTextTable*>(child)) PaintGrid(Painter, Layout, *nested);
}

// The text style of the last text run before the caret in its paragraph, else of the
// first after it, else the paragraph's own.
int TextStyleNear(const QTextCursor& Caret) {
  const QTextBlock block = Caret.block();
  std::optional<int> before, after;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    // Pictures, lines and markers are passed over, since their formats describe an object and not
    // the style of text.
    if (fragment.charFormat().objectType() != QTextFormat::NoObject) continue;
    const int styleNo = fragment.charFormat().intProperty(rvpStyleNo);
    // Each earlier run overwrites the one before it, so the nearest wins, while only the first
    // later run is kept. A run that starts exactly at the caret counts as after: with runs at 10
    // and 15 and the caret at 15, the run at 10 gives the style.
    if (fragment.position() < Caret.position())
      before = styleNo;
    else if (!after)
      after = styleNo;
  }
  return before.value_or(after.value_or(block.blockFormat().intProperty(rvpStyleNo)));
}

}  // namespace

TCustomRichViewEdit::TCustomRichViewEdit(TRVStyle& Style, QWidget* Parent) : TCustomRichView(Style, Parent) {
  // Both signals are needed: the caret can move without a change of format, and the format for
  // typing can change while the caret stands still.
  connect(this, &QTextEdit::cursorPositionChanged, this, &TCustomRichViewEdit::CaretMoved);
  connect(this, &QTextEdit::currentCharFormatChanged, this, &TCustomRichViewEdit::CaretMoved);
}

// Commands call this before textCursor(), so that their cursor works on the document's content and
// not on a widget that was not filled yet. It does nothing once the document is built.
void TCustomRichViewEdit::NeedBuilt() {
  if (!Built()) Build();
}

void TCustomRichViewEdit::DocumentEdited() {
  // The base class handles the edit first, so that an OnChange handler runs after the base's own
  // handling.
  TCustomRichView::DocumentEdited();
  if (OnChange) OnChange();
}

bool TCustomRichViewEdit::FollowsLinkOn(const QMouseEvent* Event) const {
  // Both conditions must hold: without rvoCtrlJumps even a Ctrl+click does not follow a link, and
  // with it a plain click still does not.
  return (Options & rvoCtrlJumps) && (Event->modifiers() & Qt::ControlModifier);
}

bool TCustomRichViewEdit::TableGridShown() { return GTableGridShown; }

void TCustomRichViewEdit::SetTableGridShown(bool Shown) {
  GTableGridShown = Shown;
  // The walk covers every widget of the application, since editors in other windows show the same
  // flag.
  for (QWidget* widget : QApplication::allWidgets())
    if (auto* editor = qobject_cast<TCustomRichViewEdit*>(widget)) editor->viewport()->update();
}

void TCustomRichViewEdit::paintEvent(QPaintEvent* Event) {
  // The text is painted first, so the grid lies over it and turning the grid off leaves the normal
  // painting as it is.
  TCustomRichView::paintEvent(Event);
  if (!GTableGridShown) return;
  QPainter painter(viewport());
  // Layout rectangles are in document coordinates, so the scroll offsets are taken off: with the
  // view scrolled down by 120, an edge at 150 is drawn at 30.
  painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  // A pen of width 0 is cosmetic in Qt and stays one pixel wide under any scaling.
  painter.setPen(QPen(Qt::lightGray, 0, Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  // Only tables directly in the root frame start here; PaintGrid reaches the nested ones itself,
  // so none is drawn twice.
  for (QTextFrame* frame : document()->rootFrame()->childFrames())
    if (auto* table = qobject_cast<QTextTable*>(frame)) PaintGrid(painter, *document()->documentLayout(), *table);
}

// A format without the property reads as 0, so text that carries no style number counts as style
// 0.
int TCustomRichViewEdit::CurTextStyleNo() { return currentCharFormat().intProperty(rvpStyleNo); }

int TCustomRichViewEdit::CurParaStyleNo() { return textCursor().blockFormat().intProperty(rvpParaNo); }

void TCustomRichViewEdit::SetCurTextStyleNo(int StyleNo) {
  NeedBuilt();
  // The empty tag keeps text typed next from carrying on the link of the text around it.
  setCurrentCharFormat(TextRunFormat(Style(), StyleNo, u""));
  // Called directly so that the new style is reported even if Qt sends no signal; the last-style
  // fields stop a second report.
  CaretMoved();
}

void TCustomRichViewEdit::CaretMoved() {
  // Caret signals raised while the document is being filled are no moves by the user and must
  // neither change formats nor reach the handlers.
  if (LoadingOrBuilding()) return;
  QTextCursor cursor = textCursor();
  QTextBlockFormat block = cursor.blockFormat();
  // A block's length includes its separator, so 1 means an empty paragraph. It has no run to hold
  // a text style, so its block format keeps the style number and tag, and typing takes them from
  // there. The last test stops this from repeating once the current format has a style number.
  if (cursor.block().length() <= 1 && block.hasProperty(rvpStyleNo) &&
      !currentCharFormat().hasProperty(rvpStyleNo)) {
    setCurrentCharFormat(TextRunFormat(Style(), block.intProperty(rvpStyleNo), PropertyText(block, rvpTag)));
    return;  // comes back through currentCharFormatChanged
  }
  // A selection is left alone, because Qt would apply a new current format to the selected
  // characters as well.
  if (!cursor.hasSelection() && currentCharFormat().objectType() != QTextFormat::NoObject) {
    // Beside a picture, line or marker Qt gives typed text the object's format (its
    // data and a picture's link with it): it takes the nearby text's style instead.
    setCurrentCharFormat(TextRunFormat(Style(), TextStyleNear(cursor), u""));
    return;  // comes back through currentCharFormatChanged
  }
  int text = CurTextStyleNo(), para = CurParaStyleNo();
  // The field is updated before the handler is called, so a handler that leads back here does not
  // get the same change reported again.
  if (text != FLastTextStyle) {
    FLastTextStyle = text;
    if (OnCurTextStyleChanged) OnCurTextStyleChanged();
  }
  if (para != FLastParaStyle) {
    FLastParaStyle = para;
    if (OnCurParaStyleChanged) OnCurParaStyleChanged();
  }
}

// Visits each paragraph from the selection's start to its end, or just the caret's when nothing is
// selected, as one undo step. The cursor passed to Visit has no selection and stands at the start
// of its block. Visit may edit within the block but must not remove the block itself, since the
// walk goes on from it.
void TCustomRichViewEdit::ForSelectedBlocks(const std::function<void(QTextCursor& Block)>& Visit) {
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  // A selection that ends right at the start of a paragraph includes that paragraph too.
  QTextBlock last = document()->findBlock(cursor.selectionEnd());
  for (QTextBlock block = document()->findBlock(cursor.selectionStart()); block.isValid(); block = block.next()) {
    QTextCursor at(block);
    Visit(at);
    if (block == last) break;
  }
  cursor.endEditBlock();
  // The caret's paragraph may have a new style although the caret did not move, so the report is
  // asked for here.
  CaretMoved();
}

void TCustomRichViewEdit::ApplyParaStyle(int ParaNo) {
  if (!Built()) {
    // A hidden editor: the selection is all of it after SelectAll, cells included.
    SetParaStyleEverywhere(Model(), ParaNo);
    ModelChanged();
    return;
  }
  ForSelectedBlocks([&](QTextCursor& at) {
    QTextBlockFormat old = at.blockFormat();
    // The format is made anew from the style, so whatever belongs to the paragraph and not to the
    // style has to be carried over: the page break here, the text style and tag of an empty
    // paragraph below. Without these, CaretMoved would have no style to give text typed there.
    QTextBlockFormat format = ParagraphFormat(Style(), ParaNo, old.boolProperty(rvpPageBreak));
    if (old.hasProperty(rvpStyleNo)) {
      format.setProperty(rvpStyleNo, old.property(rvpStyleNo));
      format.setProperty(rvpTag, old.property(rvpTag));
    }
    at.setBlockFormat(format);
  });
}

void TCustomRichViewEdit::ApplyParaStyleChange(const std::function<void(TParaInfo&)>& Change) {
  NeedBuilt();
  ForSelectedBlocks([&](QTextCursor& at) {
    QTextBlockFormat old = at.blockFormat();
    // A number outside the sheet is brought to the nearest style: with 5 styles, 9 becomes 4. The
    // sheet must hold at least one paragraph style.
    int paraNo = std::clamp(old.intProperty(rvpParaNo), 0, Style().ParaStyles.Count() - 1);
    // Change works on a copy, so the shared style and the other paragraphs that use it stay as
    // they are.
    TParaInfo changed = Style().ParaStyles[paraNo];
    Change(changed);
    // An existing style equal to the changed one is preferred and a new one is added only when
    // none fits, so several paragraphs of one style end up sharing one number.
    int found = Style().ParaStyles.FindSuchStyle(paraNo, changed);
    if (found < 0) found = Style().ParaStyles.FindOrAdd(changed);
    QTextBlockFormat format = ParagraphFormat(Style(), found, old.boolProperty(rvpPageBreak));
    if (old.hasProperty(rvpStyleNo)) {
      format.setProperty(rvpStyleNo, old.property(rvpStyleNo));
      format.setProperty(rvpTag, old.property(rvpTag));
    }
    at.setBlockFormat(format);
  });
}

bool TCustomRichViewEdit::PageBreakAtCaret() { return textCursor().blockFormat().boolProperty(rvpPageBreak); }

void TCustomRichViewEdit::SetPageBreak(bool PageBreak) {
  NeedBuilt();
  QTextCursor cursor = textCursor();
  QTextBlockFormat format = cursor.blockFormat();
  // The property is what PageBreakAtCaret and the style commands read, while the policy is what
  // Qt's layout and printing obey; the two have to be set together.
  format.setProperty(rvpPageBreak, PageBreak);
  format.setPageBreakPolicy(PageBreak ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
  cursor.setBlockFormat(format);
}

void TCustomRichViewEdit::ToggleList(int ListNo) {
  NeedBuilt();
  // Gives the marker that opens a paragraph, or nothing. It probes with a copy of the cursor, so
  // the caller's cursor stays where it was.
  auto markerAt = [](const QTextCursor& block) -> std::optional<TRVItem> {
    QTextCursor probe(block);
    probe.movePosition(QTextCursor::NextCharacter);
    // charFormat() describes the character before the cursor, hence the step forward. In an empty
    // paragraph that step lands in the next block, whose text must not be taken for this one's.
    if (probe.block() != block.block() || probe.charFormat().objectType() != RVObjectType) return std::nullopt;
    TRVItem item = ObjectItem(probe.charFormat());
    if (item.Kind != TRVItemKind::ListMarker) return std::nullopt;
    return item;
  };
  QTextCursor first(document()->findBlock(textCursor().selectionStart()));
  std::optional<TRVItem> firstMarker = markerAt(first);
  // The first selected paragraph decides for all of them, so a mixed selection ends up uniform. If
  // it is in list 2, ToggleList(2) removes the markers and ToggleList(3) replaces them; a negative
  // ListNo removes them in any case.
  bool remove = ListNo < 0 || (firstMarker && firstMarker->Marker.ListNo == ListNo);
  TRVItem marker;
  marker.Kind = TRVItemKind::ListMarker;
  marker.Marker.ListNo = ListNo;
  ForSelectedBlocks([&](QTextCursor& at) {
    at.movePosition(QTextCursor::StartOfBlock);
    // The old marker goes before a new one is inserted, so a paragraph does not end up with two;
    // removing it also leaves the cursor at the block's start, where the new one belongs.
    if (markerAt(at)) {
      at.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
      at.removeSelectedText();
    }
    if (!remove) at.insertText(QString(QChar::ObjectReplacementCharacter), ObjectFormat(marker, QString(QChar(0x2022))));
  });
}

void TCustomRichViewEdit::ChangeSelectedText(const std::function<std::u16string(const std::u16string&)>& Change) {
  NeedBuilt();
  QTextCursor cursor = textCursor();
  if (!cursor.hasSelection()) return;
  int start = cursor.selectionStart(), end = cursor.selectionEnd();
  QTextCursor edit(document());
  edit.beginEditBlock();
  for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end; block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextFragment f = it.fragment();
      // Clips the fragment to the selection: for a fragment at 10 of length 8 and a selection from
      // 12 to 15, the three characters from offset 2 are changed.
      int from = std::max(start, f.position()), to = std::min(end, f.position() + f.length());
      if (from >= to || f.charFormat().objectType() != QTextFormat::NoObject) continue;
      std::u16string text = f.text().mid(from - f.position(), to - from).toStdU16String();
      std::u16string changed = Change(text);
      // Start, end and the positions of later runs were taken from the unchanged text. A result of
      // another length, such as "SS" for "ß", would shift them, so such a run is left as it was.
      if (changed.size() != text.size()) continue;  // keeps positions of what follows
      edit.setPosition(from);
      edit.setPosition(to, QTextCursor::KeepAnchor);
      // Inserting over a selection replaces it, and passing the run's own format keeps its style
      // and tag.
      edit.insertText(QString::fromStdU16String(changed), f.charFormat());
    }
  edit.endEditBlock();
  // Selects the same range again with the caret at its end, even if the selection was made
  // backwards.
  cursor.setPosition(start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
}

void TCustomRichViewEdit::ApplyStyleConversion(int UserData) {
  ConvertTextStyles([&](int StyleNo, bool AppliedToText) {
    // Starts as the old number, so a run keeps its style when no handler is set or the handler
    // leaves the value alone.
    int newStyle = StyleNo;
    if (OnStyleConversion) OnStyleConversion(*this, StyleNo, UserData, AppliedToText, newStyle);
    return newStyle;
  });
}

void TCustomRichViewEdit::ApplyTextStyleChange(const std::function<void(TFontInfo&)>& Change) {
  ConvertTextStyles([&](int StyleNo, bool) {
    // Works like ApplyParaStyleChange: the number is clamped to the sheet, which must not be
    // empty, the change is made on a copy, and an equal style is reused before one is added.
    int from = std::clamp(StyleNo, 0, Style().TextStyles.Count() - 1);
    TFontInfo changed = Style().TextStyles[from];
    Change(changed);
    int found = Style().TextStyles.FindSuchStyle(from, changed);
    return found >= 0 ? found : Style().TextStyles.FindOrAdd(changed);
  });
}

void TCustomRichViewEdit::ConvertTextStyles(const std::function<int(int StyleNo, bool AppliedToText)>& Convert) {
  NeedBuilt();
  QTextCursor cursor = textCursor();
  if (!cursor.hasSelection()) {
    // With nothing selected only the format for text typed next changes; Convert learns this from
    // its false argument.
    SetCurTextStyleNo(Convert(CurTextStyleNo(), false));
    return;
  }
  int start = cursor.selectionStart(), end = cursor.selectionEnd();
  struct TRun {
    int Start, End, StyleNo;
    std::u16string Tag;
  };
  // The runs are collected before any format is set, because setting formats can split or join the
  // fragments being walked. Setting them moves no text, so the stored positions stay valid.
  std::vector<TRun> runs;
  for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end; block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextFragment f = it.fragment();
      int from = std::max(start, f.position()), to = std::min(end, f.position() + f.length());
      if (from >= to || f.charFormat().objectType() != QTextFormat::NoObject) continue;
      runs.push_back({from, to, f.charFormat().intProperty(rvpStyleNo), PropertyText(f.charFormat(), rvpTag)});
    }
  QTextCursor edit(document());
  edit.beginEditBlock();
  for (const TRun& run : runs) {
    edit.setPosition(run.Start);
    edit.setPosition(run.End, QTextCursor::KeepAnchor);
    // Convert is called once for each run, even when several share a style number. The run's tag
    // is passed on, so links survive the change of style.
    edit.setCharFormat(TextRunFormat(Style(), Convert(run.StyleNo, true), run.Tag));
  }
  edit.endEditBlock();
  setCurrentCharFormat(textCursor().charFormat());
  CaretMoved();
}

bool TCustomRichViewEdit::InsertText(const std::u16string& Text, const std::u16string& Tag) {
  NeedBuilt();
  QTextCharFormat format = TextRunFormat(Style(), CurTextStyleNo(), Tag);
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  // Dropping CR first makes CR LF and LF the same: "a\r\nb" gives the lines "a" and "b". Empty
  // text gives one empty line, so no paragraph is added.
  QStringList lines = QString::fromStdU16String(Text).remove(u'\r').split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // The new block takes over the format of the one it is split from, so the added paragraphs
    // keep the paragraph style.
    if (i > 0) cursor.insertBlock();
    cursor.insertText(lines[i], format);
  }
  cursor.endEditBlock();
  setTextCursor(cursor);
  return true;
}

bool TCustomRichViewEdit::InsertPicture(const std::u16string& Name, std::shared_ptr<const TGraphic> Graphic,
                                        TRVVAlign VAlign) {
  TRVItem item;
  item.Kind = TRVItemKind::Picture;
  item.Picture.Name = Name;
  item.Picture.Graphic = std::move(Graphic);
  item.Picture.VAlign = VAlign;
  // A missing graphic is turned down there, so this returns false without touching the document.
  return InsertItem(item);
}

bool TCustomRichViewEdit::InsertItem(const TRVItem& Item) {
  // Text comes in through InsertText and tables through InsertDocument. These tests come before
  // NeedBuilt, so a refused item does not cause a build.
  if (Item.Kind == TRVItemKind::Text || Item.Kind == TRVItemKind::Table) return false;
  if ((Item.Kind == TRVItemKind::Picture || Item.Kind == TRVItemKind::HotPicture) && !Item.Picture.Graphic)
    return false;
  NeedBuilt();
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  if (Item.Kind == TRVItemKind::Line) {
    // A line is a paragraph of its own.
    cursor.removeSelectedText();
    // For a caret between "ab" and "cd", the first break leaves it before "cd", the second makes
    // an empty paragraph above "cd", and the step back enters it. A caret in an empty paragraph
    // needs no break at all.
    if (!cursor.atBlockStart()) cursor.insertBlock();
    if (!cursor.atBlockEnd()) {
      cursor.insertBlock();
      cursor.movePosition(QTextCursor::PreviousBlock);
    }
  }
  InsertObject(cursor, ObjectFormat(Item, QString(QChar(0x2022))));
  cursor.endEditBlock();
  setTextCursor(cursor);
  return true;
}

bool TCustomRichViewEdit::InsertRVFFromStream(TStream& Stream) {
  TRVFContent content;
  // The reader gets just the one option about unknown pictures; the full set goes to the style
  // mapping below.
  TRVFError error = ReadRVF(Stream, RVFOptions & rvfoIgnoreUnknownPicFmt, content);
  if (error == TRVFError::None)
    error = MapRVFStyles(content, Style(), RVFOptions, RVFParaStylesReadMode, TRVFStyleUse::Merge);
  if (error != TRVFError::None) return false;
  InsertDocument(content.Document);
  return true;
}

void TCustomRichViewEdit::InsertDocument(const TRVDocument& Document) {
  NeedBuilt();
  // The items are built in a temporary document and copied over as a fragment, formats included,
  // so the insertion replaces the selection and undoes as one step. The fragment is a copy and
  // does not need the temporary document afterwards.
  QTextDocument inserted;
  QTextCursor build(&inserted);
  BuildTextDocument(build, Document, Style());
  QTextCursor cursor = textCursor();
  cursor.insertFragment(QTextDocumentFragment(&inserted));
  setTextCursor(cursor);
}

bool TCustomRichViewEdit::InsertTable(int Rows, int Cols) {
  if (Rows <= 0 || Cols <= 0) return false;
  NeedBuilt();
  TRVItem table;
  table.Kind = TRVItemKind::Table;
  // The table and its cells start with the styles at the caret; the lower bound of 0 keeps a
  // negative number from being used as a style.
  table.ParaNo = std::max(CurParaStyleNo(), 0);
  table.Table = TRVTableHolder(std::make_unique<TRVTable>(Rows, Cols, table.ParaNo, std::max(CurTextStyleNo(), 0)));
  TRVDocument doc;
  // Wrapped in a document of one item because InsertItem refuses tables.
  doc.Items.push_back(std::move(table));
  InsertDocument(doc);
  return true;
}

void TCustomRichViewEdit::SelectCurrentItem() { setTextCursor(CurrentItemCursor()); }

// Gives the format of the object under the caret, or nothing for text or a table. Item is set in
// either case, and SetCurrentTag relies on that when the current item is text.
std::optional<QTextCharFormat> TCustomRichViewEdit::CurrentObjectFormat(QTextCursor& Item) {
  NeedBuilt();
  Item = CurrentItemCursor();
  if (!Item.hasSelection()) return std::nullopt;
  QTextCursor probe(document());
  // A cursor reports the format of the character before it, so an object standing from 7 to 8 is
  // read at 8.
  probe.setPosition(Item.selectionStart() + 1);
  QTextCharFormat format = probe.charFormat();
  if (format.objectType() != RVObjectType) return std::nullopt;
  return format;
}

void TCustomRichViewEdit::ReplaceCurrentObject(const TRVItem& Item) {
  QTextCursor at;
  // Looks the object up again, so callers only hand over the changed item; without an object under
  // the caret nothing happens.
  if (CurrentObjectFormat(at)) ReplaceObjectAt(at.selectionStart(), Item);
}

void TCustomRichViewEdit::SetCurrentTag(const std::u16string& Tag) {
  QTextCursor item;
  if (auto object = CurrentObjectFormat(item)) {
    TRVItem changed = ObjectItem(*object);
    changed.Tag = Tag;
    ReplaceCurrentObject(changed);
    return;
  }
  // No object and no selection means there is no item under the caret to tag.
  if (!item.hasSelection()) return;
  QTextCursor probe(document());
  probe.setPosition(item.selectionStart() + 1);
  // A tag is part of the run's format, so the run is formatted anew with the style number of its
  // first character and the new tag.
  item.setCharFormat(TextRunFormat(Style(), probe.charFormat().intProperty(rvpStyleNo), Tag));
}

TRVPictureInfo TCustomRichViewEdit::GetCurrentPictureInfo() {
  QTextCursor item;
  auto object = CurrentObjectFormat(item);
  // Without an object the result has a null Graphic and empty strings.
  if (!object) return {};
  TRVItem picture = ObjectItem(*object);
  return {picture.Picture.Name, picture.Picture.Graphic, picture.Picture.VAlign, picture.Tag};
}

void TCustomRichViewEdit::SetCurrentPictureInfo(const TRVPictureInfo& Info) {
  QTextCursor item;
  auto object = CurrentObjectFormat(item);
  if (!object || !Info.Graphic) return;
  // Starting from the full item keeps what Info does not carry, such as the image size and
  // spacing. A null Graphic changes nothing.
  TRVItem picture = ObjectItem(*object);
  picture.Picture.Name = Info.Name;
  picture.Picture.Graphic = Info.Graphic;
  picture.Picture.VAlign = Info.VAlign;
  picture.Tag = Info.Tag;
  ReplaceCurrentObject(picture);
}

bool TCustomRichViewEdit::GetCurrentLineInfo(TRVLineData& Line) {
  QTextCursor item;
  auto object = CurrentObjectFormat(item);
  // Line keeps the caller's values when this returns false.
  if (!object || ObjectItem(*object).Kind != TRVItemKind::Line) return false;
  Line = ObjectItem(*object).Line;
  return true;
}

void TCustomRichViewEdit::SetCurrentLineInfo(const TRVLineData& Line) {
  QTextCursor item;
  auto object = CurrentObjectFormat(item);
  if (!object) return;
  TRVItem line = ObjectItem(*object);
  if (line.Kind != TRVItemKind::Line) return;
  line.Line = Line;
  ReplaceCurrentObject(line);
}

int TCustomRichViewEdit::GetCurrentItemExtraIntProperty(TRVExtraItemProperty Property) {
  QTextCursor item;
  auto object = CurrentObjectFormat(item);
  // No object gives 0, the same as a property whose value is 0.
  if (!object) return 0;
  TRVPictureData picture = ObjectItem(*object).Picture;
  switch (Property) {
    case TRVExtraItemProperty::rvepImageWidth: return picture.ImageWidth;
    case TRVExtraItemProperty::rvepImageHeight: return picture.ImageHeight;
    case TRVExtraItemProperty::rvepSpacing: return picture.Spacing;
  }
  return 0;
}

void TCustomRichViewEdit::SetCurrentItemExtraIntProperty(TRVExtraItemProperty Property, int Value) {
  QTextCursor item;
  auto object = CurrentObjectFormat(item);
  if (!object) return;
  TRVItem picture = ObjectItem(*object);
  switch (Property) {
    // Negative values are stored as 0 in each of the three properties: -5 becomes 0. The rest of
    // the item is put back unchanged.
    case TRVExtraItemProperty::rvepImageWidth: picture.Picture.ImageWidth = std::max(Value, 0); break;
    case TRVExtraItemProperty::rvepImageHeight: picture.Picture.ImageHeight = std::max(Value, 0); break;
    case TRVExtraItemProperty::rvepSpacing: picture.Picture.Spacing = std::max(Value, 0); break;
  }
  ReplaceCurrentObject(picture);
}

// The type has no effect. The call makes sure the document is built before SetUndoGroupMode opens
// its edit block, which does not build by itself.
void TCustomRichViewEdit::BeginUndoGroup(TRVUndoType) { NeedBuilt(); }

void TCustomRichViewEdit::SetUndoGroupMode(bool GroupUndo) {
  // The flag keeps begin and end paired: a second call with the same value does nothing. While the
  // group is open, the edit blocks of single commands nest in it, so all of them undo together.
  if (GroupUndo && !FUndoGroupOpen) {
    FUndoGroupCursor = QTextCursor(document());
    FUndoGroupCursor.beginEditBlock();
    FUndoGroupOpen = true;
  } else if (!GroupUndo && FUndoGroupOpen) {
    FUndoGroupCursor.endEditBlock();
    FUndoGroupOpen = false;
  }
}

QMimeData* TCustomRichViewEdit::createMimeDataFromSelection() const {
  // Qt declares this method const, but saving and reading the selection go through methods that
  // are not.
  auto* self = const_cast<TCustomRichViewEdit*>(this);
  auto* data = new QMimeData;
  TRVFOptions saved = self->RVFOptions;
  // The styles are put in the stream for this one save, since another editor could not map bare
  // style numbers to its own sheet. The caller's options are restored right after.
  self->RVFOptions |= rvfoSaveTextStyles | rvfoSaveParaStyles;
  TByteArrayStream stream;
  self->SaveRVFToStream(stream, true);
  self->RVFOptions = saved;
  data->setData(RVFMimeType, stream.Bytes());
  // The RTF is made from the bytes just saved, so both forms hold the same selection.
  AddRTFToMimeData(*data, stream.Bytes());
  data->setText(QString::fromStdU16String(self->GetSelText()));
  return data;
}

bool TCustomRichViewEdit::canInsertFromMimeData(const QMimeData* Source) const {
  // Accepts the same four forms that insertFromMimeData tries.
  return Source->hasFormat(RVFMimeType) || Source->hasFormat(RTFMimeType) || Source->hasImage() || Source->hasText();
}

void TCustomRichViewEdit::insertFromMimeData(const QMimeData* Source) {
  bool doDefault = true;
  // A handler that clears doDefault takes over the paste, and nothing more is inserted here.
  if (OnPaste) OnPaste(*this, doDefault);
  if (!doDefault) return;
  if (Source->hasFormat(RVFMimeType)) {
    TByteArrayStream stream(Source->data(RVFMimeType));
    // A refused stream has inserted nothing, so the next form can be tried without doubling
    // content. RTF and images fall through in the same way, and plain text comes last.
    if (InsertRVFFromStream(stream)) return;
  }
  if (Source->hasFormat(RTFMimeType) && InsertRTF(*this, Source->data(RTFMimeType))) return;
  if (Source->hasImage() && InsertClipboardImage(*this, *Source)) return;
  if (Source->hasText()) InsertText(Source->text().toStdU16String());
}

}  // namespace plat
