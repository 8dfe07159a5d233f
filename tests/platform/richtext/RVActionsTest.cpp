// The editing actions: captions and shortcuts, enabled states, their effects on the
// focused editor, replaced hooks, and the Russian dialogs.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QRadioButton>
#include <QLineEdit>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTextTable>

#include "platform/richtext/RVActions.h"
#include "platform/richtext/RVColorCombo.h"
#include "platform/richtext/RVDialogs.h"
#include "platform/richtext/RVFontNameCombo.h"

namespace plat {
namespace {

using Id = TRVActionId;

// Drives the kit's actions against a real, shown editor and reads the outcome back from the
// document model and the style sheet. A test usually loads text with Show, places the caret or
// selection with Select, fires an action with Trigger, then looks at item styles, item kinds or
// TableShape. Enabled and checked states are read after FKit.UpdateActions, since moving the caret
// alone is not relied on to refresh them. Dialogs never wait for a user: a test puts its own
// ExecDialog into the kit, which fills the fields and accepts.
class RVActionsTest : public ::testing::Test {
protected:
  TRVStyle FStyle;
  // Built from FStyle, so it must stay declared after it: members are constructed in this order
  // and destroyed in reverse.
  TRichViewEdit FEditor{FStyle};
  TRVActionKit FKit;
  // Read by the FocusedEditor hook at each call, so a test can take the editor away from the kit
  // and give it back without moving the real keyboard focus.
  bool FHasEditor = true;

  void SetUp() override {
    FKit.FocusedEditor = [this] { return FHasEditor ? &FEditor : nullptr; };
    FEditor.resize(600, 400);
    FEditor.show();
    // A fatal failure in SetUp keeps the test body from running, so no test works on an editor
    // that never appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FEditor));
  }

  // Appends to what the editor already holds, each text as its own paragraph in text style 0 and
  // paragraph style 0, and formats once at the end.
  void Show(std::initializer_list<const char16_t*> Paragraphs) {
    for (const char16_t* text : Paragraphs) FEditor.AddNL(text, 0, 0);
    FEditor.Format();
  }

  // From and To are QTextDocument positions, not item offsets: a paragraph's end takes one
  // position too. The anchor stays at From and the caret lands on To; equal values leave a bare
  // caret and drop any selection.
  void Select(int From, int To) {
    QTextCursor cursor(FEditor.document());
    cursor.setPosition(From);
    cursor.setPosition(To, QTextCursor::KeepAnchor);
    FEditor.setTextCursor(cursor);
  }

  void Trigger(Id A) { FKit.Action(A)->trigger(); }

  QTextTable* Table() { return FEditor.textCursor().currentTable(); }

  // Describes the first table of the model as rows x columns, followed only by what differs from a
  // plain cell, row by row. "4x4 span@0,0=4x1 valign@2,2" is a 4x4 grid whose first cell spans
  // four rows and whose cell 2,2 is not aligned to the top. Without a table at the top level it
  // gives "none".
  std::string TableShape() {
    for (const TRVItem& item : FEditor.Document().Items)
      if (item.Kind == TRVItemKind::Table) {
        std::string shape = std::to_string(item.Table->RowCount()) + "x" + std::to_string(item.Table->ColCount());
        for (int r = 0; r < item.Table->RowCount(); ++r)
          for (int c = 0; c < item.Table->ColCount(); ++c) {
            const TRVTableCell& cell = item.Table->Cell(r, c);
            if (cell.RowSpan > 1 || cell.ColSpan > 1)
              shape += " span@" + std::to_string(r) + "," + std::to_string(c) + "=" + std::to_string(cell.RowSpan) +
                       "x" + std::to_string(cell.ColSpan);
            if (cell.VAlign != TRVCellVAlign::rvcTop) shape += " valign@" + std::to_string(r) + "," + std::to_string(c);
            // The mask is printed in decimal: 14 is 8+4+2, so the bit of value 1 is off.
            if (cell.Borders != AllCellBorders)
              shape += " borders@" + std::to_string(r) + "," + std::to_string(c) + "=" + std::to_string(cell.Borders);
          }
        return shape;
      }
    return "none";
  }
};

TEST_F(RVActionsTest, CaptionsAndShortcuts) {
  // An empty last field demands that the action has no shortcut at all.
  const std::tuple<Id, const char*, const char*> expected[] = {
      {Id::TextColor, "Цвет текста", ""},
      {Id::TextHighlight, "Цвет выделения текста", ""},
      {Id::InsertSymbol, "Символ...", ""},
      {Id::InsertTable, "Вставить таблицу", ""},
      {Id::FontGrow, "Увеличить шрифт", ""},
      {Id::FontShrink, "Уменьшить шрифт", ""},
      {Id::Numbering, "Нумерация", ""},
      {Id::ShowSpecialCharacters, "Непечатные символы", ""},
      {Id::Cut, "Вырезать", "Ctrl+X"},
      {Id::Copy, "Копировать", "Ctrl+C"},
      {Id::Paste, "Вставить", "Ctrl+V"},
      {Id::Undo, "Отменить", "Ctrl+Z"},
      {Id::Redo, "Повторить", "Ctrl+Y"},
      {Id::SelectAll, "Выделить всё", "Ctrl+A"},
      {Id::Find, "Найти...", "Ctrl+F"},
      {Id::FindNext, "Найти далее", "F3"},
      {Id::Replace, "Заменить...", "Ctrl+H"},
      {Id::ChangeCase, "Изменить регистр", "Shift+F3"},
      {Id::InsertPageBreak, "Вставить разрыв страницы", "Ctrl+Return"},
      {Id::Bold, "Полужирный", "Ctrl+B"},
      {Id::Italic, "Курсив", "Ctrl+I"},
      {Id::Underline, "Подчёркнутый", "Ctrl+U"},
      {Id::TableSelect, "Таблицу", "Alt+Clear"},
  };
  for (const auto& [id, caption, shortcut] : expected) {
    EXPECT_EQ(FKit.Action(id)->text().toStdString(), caption);
    // toString gives the portable form by default, so the expected key names do not depend on the
    // system's language.
    EXPECT_EQ(FKit.Action(id)->shortcut().toString().toStdString(), shortcut) << caption;
  }
  // Ё and ё need naming apart: in Unicode they lie outside the range from А to я.
  QRegularExpression cyrillic("[А-яЁё]");
  // Reaches the actions the table above leaves out; it counts on the ids running from 0 to
  // RVActionCount - 1.
  for (int i = 0; i < RVActionCount; ++i)
    EXPECT_TRUE(FKit.Action(Id(i))->text().contains(cyrillic)) << i;
}

TEST_F(RVActionsTest, EnabledStates) {
  Show({u"some text"});
  FHasEditor = false;
  FKit.UpdateActions();
  EXPECT_FALSE(FKit.Action(Id::Bold)->isEnabled());
  EXPECT_FALSE(FKit.Action(Id::Copy)->isEnabled());
  FHasEditor = true;
  // A bare caret inside plain text: Bold and InsertTable need no more than an editor, while Copy
  // wants a selection, merging wants cells and RemovePageBreak wants a break to remove.
  Select(2, 2);
  FKit.UpdateActions();
  EXPECT_TRUE(FKit.Action(Id::Bold)->isEnabled());
  EXPECT_FALSE(FKit.Action(Id::Copy)->isEnabled());
  EXPECT_FALSE(FKit.Action(Id::TableMergeCells)->isEnabled());
  EXPECT_FALSE(FKit.Action(Id::RemovePageBreak)->isEnabled());
  EXPECT_TRUE(FKit.Action(Id::InsertTable)->isEnabled());
  Select(0, 4);
  FKit.UpdateActions();
  EXPECT_TRUE(FKit.Action(Id::Copy)->isEnabled());
  EXPECT_TRUE(FKit.Action(Id::AlignLeft)->isChecked());
  EXPECT_FALSE(FKit.Action(Id::Bold)->isChecked());
}

TEST_F(RVActionsTest, BoldAddsOneStyleAndFindsItAgain) {
  Show({u"one two"});
  Select(0, 3);
  Trigger(Id::Bold);
  // The new sheet brings six styles, 0 to 5, so the bold one is appended as number 6.
  ASSERT_EQ(FStyle.TextStyles.Count(), 7);
  EXPECT_EQ(FStyle.TextStyles[6].Style, fsBold);
  EXPECT_FALSE(FStyle.TextStyles[6].Standard);
  EXPECT_EQ(FEditor.GetItemStyle(0), 6);
  FKit.UpdateActions();
  EXPECT_TRUE(FKit.Action(Id::Bold)->isChecked());
  // Positions 4 to 7 are "two". Making it bold must find style 6 again, so the count stays at 7.
  Select(4, 7);
  Trigger(Id::Bold);
  EXPECT_EQ(FStyle.TextStyles.Count(), 7);
  Trigger(Id::Bold);  // off again: the normal style
  EXPECT_EQ(FEditor.GetItemStyle(FEditor.ItemCount() - 1), 0);
  // "two" is still selected and still ends the text, so the last item carries the enlarged style.
  Trigger(Id::FontGrow);
  EXPECT_EQ(FStyle.TextStyles[FEditor.GetItemStyle(FEditor.ItemCount() - 1)].Size, 11);
}

TEST_F(RVActionsTest, ParagraphActionsListsAndPageBreaks) {
  Show({u"first", u"second"});
  // "first" fills positions 0 to 4 and its paragraph end position 5, so "second" starts at 6.
  // Ending at 8 takes in part of both paragraphs, and paragraph actions apply to the whole of
  // each.
  Select(0, 8);
  Trigger(Id::AlignCenter);
  EXPECT_EQ(FEditor.GetItemPara(0), 1);  // the reset sheet's centred style
  Trigger(Id::IndentInc);
  // Indenting must change only the indent: the paragraph style it leads to keeps the centring set
  // just before.
  int indented = FEditor.GetItemPara(0);
  EXPECT_EQ(FStyle.ParaStyles[indented].LeftIndent, 24);
  EXPECT_EQ(FStyle.ParaStyles[indented].Alignment, TRVAlignment::rvaCenter);
  Trigger(Id::Bullets);
  const TRVDocument& doc = FEditor.Document();
  // Each of the two paragraphs now has a marker item in front of its text: marker, text, marker,
  // text. That is why the markers sit at 0 and 2.
  ASSERT_EQ(doc.ItemCount(), 4);
  EXPECT_EQ(doc.Items[0].Kind, TRVItemKind::ListMarker);
  EXPECT_EQ(doc.Items[2].Kind, TRVItemKind::ListMarker);
  EXPECT_EQ(FStyle.ListStyles[doc.Items[0].Marker.ListNo].Levels[0].ListType, TRVListType::rvlstBullet);
  // The same action on paragraphs that are already bulleted takes the markers off, leaving the two
  // texts.
  Trigger(Id::Bullets);
  EXPECT_EQ(FEditor.ItemCount(), 2);
  Select(1, 1);
  Trigger(Id::InsertPageBreak);
  // A page break is no item of its own but a flag on the paragraph holding the caret, even when
  // the caret stands inside the word.
  EXPECT_TRUE(FEditor.Document().Items[0].PageBreakBefore);
  FKit.UpdateActions();
  EXPECT_TRUE(FKit.Action(Id::RemovePageBreak)->isEnabled());
  Trigger(Id::RemovePageBreak);
  EXPECT_FALSE(FEditor.Document().Items[0].PageBreakBefore);
}

// The present case of the text picks the next one: capitalised goes to lower, lower to upper,
// upper to capitalised, so three steps come round to the start. The action does the same to the
// selection, here with ё, which lies outside the main Cyrillic letter range.
TEST_F(RVActionsTest, ChangeCaseCyclesLowerUpperCapitalised) {
  EXPECT_EQ(NextCase(u"Мука Соль"), u"мука соль");
  EXPECT_EQ(NextCase(u"мука соль"), u"МУКА СОЛЬ");
  EXPECT_EQ(NextCase(u"МУКА СОЛЬ"), u"Мука Соль");
  Show({u"ёлка"});
  Select(0, 4);
  Trigger(Id::ChangeCase);
  EXPECT_EQ(FEditor.GetItemText(0), u"ЁЛКА");
}

TEST_F(RVActionsTest, LineIsAParagraphOfItsOwn) {
  Show({u"abcd"});
  // With the caret between "ab" and "cd" the paragraph is split, giving three items: text, line,
  // text. The rest of the text must open a new paragraph, or it would run on beside the line.
  Select(2, 2);
  Trigger(Id::InsertHLine);
  const TRVDocument& doc = FEditor.Document();
  ASSERT_EQ(doc.ItemCount(), 3);
  EXPECT_EQ(doc.Items[1].Kind, TRVItemKind::Line);
  EXPECT_TRUE(doc.Items[1].NewParagraph);
  EXPECT_TRUE(doc.Items[2].NewParagraph);
}

TEST_F(RVActionsTest, TableActions) {
  Show({u"before"});
  Select(6, 6);
  FKit.ExecDialog = [](QDialog& Dialog) {
    // The cast to a reference throws if the action opens some other dialog, so a wrong dialog
    // cannot pass unnoticed.
    auto& insert = dynamic_cast<TRVInsertTableDialog&>(Dialog);
    insert.Rows->setValue(3);
    insert.Columns->setValue(3);
    return true;
  };
  Trigger(Id::InsertTable);
  EXPECT_EQ(TableShape(), "3x3");
  QTextTable* table = nullptr;
  // Looks the table up in the frame tree, so it does not matter where inserting left the caret;
  // the cast gives null for frames that are not tables.
  for (QTextFrame* frame : FEditor.document()->rootFrame()->childFrames())
    if ((table = qobject_cast<QTextTable*>(frame))) break;
  ASSERT_NE(table, nullptr);
  // Puts a bare caret into the cell and drops any selection. It uses the one QTextTable found
  // above through all the steps, so the actions have to edit that table in place rather than build
  // a new one.
  auto inCell = [&](int r, int c) { FEditor.setTextCursor(table->cellAt(r, c).firstCursorPosition()); };
  struct Step {
    Id Action;
    int Row, Col;
    const char* Shape;
  };
  // The steps build on each other, so their order matters and each shape includes what came
  // before. The alignment set at 1,1 moves with its cell: a column inserted on the left takes it
  // to 1,2, a row inserted above takes it to 2,2. CellBorderAll brings back the border that
  // CellBorderLeft switched off, so the borders entry disappears again.
  const Step steps[] = {
      {Id::TableInsertColRight, 0, 0, "3x4"},
      {Id::TableInsertRowBelow, 0, 0, "4x4"},
      {Id::TableDeleteCols, 0, 1, "4x3"},
      {Id::TableDeleteRows, 1, 0, "3x3"},
      {Id::CellVAlignMiddle, 1, 1, "3x3 valign@1,1"},
      {Id::CellBorderLeft, 1, 1, "3x3 valign@1,1 borders@1,1=14"},
      {Id::CellBorderAll, 1, 1, "3x3 valign@1,1"},
      {Id::TableInsertColLeft, 0, 0, "3x4 valign@1,2"},
      {Id::TableInsertRowAbove, 0, 0, "4x4 valign@2,2"},
  };
  for (const Step& step : steps) {
    inCell(step.Row, step.Col);
    FKit.UpdateActions();
    EXPECT_TRUE(FKit.Action(step.Action)->isEnabled()) << step.Shape;
    Trigger(step.Action);
    EXPECT_EQ(TableShape(), step.Shape);
  }
  inCell(0, 0);
  // Selects column 0 through all four rows. Merging gives the first cell a span of 4x1, while the
  // grid still counts 4x4 and the aligned cell in column 2 is untouched.
  Trigger(Id::TableSelectCols);
  FKit.UpdateActions();
  EXPECT_TRUE(FKit.Action(Id::TableMergeCells)->isEnabled());
  Trigger(Id::TableMergeCells);
  EXPECT_EQ(TableShape(), "4x4 span@0,0=4x1 valign@2,2");
  // Splitting is asked for with only the caret in the merged cell, and must give back four single
  // cells.
  inCell(0, 0);
  Trigger(Id::TableSplitCells);
  EXPECT_EQ(TableShape(), "4x4 valign@2,2");
  inCell(1, 1);
  Trigger(Id::TableSelect);
  EXPECT_TRUE(FEditor.textCursor().hasSelection());
  // Replaces the selection left by TableSelect with a caret, so deleting is tested from inside one
  // cell. After it the table pointer and inCell must not be used any more.
  inCell(1, 1);
  Trigger(Id::TableDelete);
  EXPECT_EQ(TableShape(), "none");
}

// Grid lines show the cells of tables without borders in the editors; toggling them
// changes nothing in the document.
TEST_F(RVActionsTest, GridLinesShowTheCellsOfTablesWithoutBorders) {
  auto grab = [this] { return FEditor.viewport()->grab().toImage(); };
  // Counts the pixels that differ. Both images must have the same size, which holds as the editor
  // is not resized between the grabs.
  auto differing = [](const QImage& A, const QImage& B) {
    int count = 0;
    for (int y = 0; y < A.height(); ++y)
      for (int x = 0; x < A.width(); ++x) count += A.pixel(x, y) != B.pixel(x, y);
    return count;
  };
  // Width 0 is the case under test; width 1 is the control, where the cells already have borders
  // and the switch must not alter one pixel.
  for (int border : {0, 1}) {
    SCOPED_TRACE(border);
    FEditor.Clear();
    TRVItem table;
    table.Kind = TRVItemKind::Table;
    table.Table = TRVTableHolder(std::make_unique<TRVTable>(2, 2));
    table.Table->BorderWidth = border;
    // A new cell already holds one text item, so its text can be set without adding an item.
    table.Table->Cell(0, 0).Document.Items[0].Text = u"a";
    FEditor.AddItem(table, 0);
    FEditor.AddNL(u"after", 0, 0);
    FEditor.Format();
    int changes = 0;
    // Set after loading and formatting, so that only changes made by the toggling are counted.
    FEditor.OnChange = [&] { ++changes; };
    FKit.UpdateActions();
    EXPECT_TRUE(FKit.Action(Id::TableGrid)->isEnabled());  // with the caret outside the table
    // The switch belongs to the class and is shared by all editors. The test needs it on at the
    // start and toggles it twice in each pass, so it is on again for whatever runs next.
    ASSERT_TRUE(FKit.Action(Id::TableGrid)->isChecked());
    QImage shown = grab();
    Trigger(Id::TableGrid);
    EXPECT_FALSE(TCustomRichViewEdit::TableGridShown());
    QImage hidden = grab();
    Trigger(Id::TableGrid);
    EXPECT_TRUE(TCustomRichViewEdit::TableGridShown());
    EXPECT_EQ(differing(grab(), shown), 0);
    if (border == 0)
      EXPECT_GT(differing(shown, hidden), 40);  // the dotted edges of four cells
    else
      EXPECT_EQ(differing(shown, hidden), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(FEditor.document()->isUndoAvailable());
  }
}

TEST_F(RVActionsTest, ReplacedCopyExecuteRunsInsteadOfTheEditors) {
  Show({u"text"});
  int calls = 0;
  FKit.SetExecute(Id::Copy, [&] { ++calls; });
  FKit.SetUpdate(Id::Copy, [](QAction& a) { a.setEnabled(true); });
  // A marker text: had the editor's own copy run as well, the clipboard would hold "text"
  // afterwards.
  QApplication::clipboard()->setText("unchanged");
  Select(0, 4);
  Trigger(Id::Copy);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(QApplication::clipboard()->text(), "unchanged");
  // Without an editor the built-in update disables Copy, as EnabledStates checks; the replaced
  // update must win here.
  FHasEditor = false;
  FKit.UpdateActions();
  EXPECT_TRUE(FKit.Action(Id::Copy)->isEnabled());
}

TEST_F(RVActionsTest, FindAndReplaceThroughTheDialog) {
  Show({u"мука и соль"});
  Select(0, 0);
  FKit.ExecDialog = [](QDialog& Dialog) {
    auto& find = dynamic_cast<TRVFindDialog&>(Dialog);
    // Upper case on purpose: the text has "соль", so the search must ignore case to find it.
    find.FindEdit->setText("СОЛЬ");
    // One hook serves both actions; the find dialog has no replacement field, and its pointer is
    // null there.
    if (find.ReplaceEdit) find.ReplaceEdit->setText("сахар");
    return true;
  };
  Trigger(Id::Find);
  EXPECT_EQ(FEditor.GetSelText(), u"соль");
  Select(0, 0);
  Trigger(Id::Replace);
  EXPECT_EQ(FEditor.GetItemText(0), u"мука и сахар");
}

TEST_F(RVActionsTest, DialogActions) {
  Show({u"text", u"more"});
  Select(0, 2);
  // One hook for every dialog of this test: only the cast that matches the opened dialog gives a
  // pointer, and the other branches are skipped.
  FKit.ExecDialog = [](QDialog& Dialog) {
    if (auto* font = dynamic_cast<TRVFontDialog*>(&Dialog)) {
      font->Size->setValue(20);
      font->Italic->setChecked(true);
      font->Color->SetColor(clRed);
    }
    if (auto* para = dynamic_cast<TRVParaDialog*>(&Dialog)) para->SpaceBefore->setValue(7);
    if (auto* list = dynamic_cast<TRVListDialog*>(&Dialog)) list->Numbering->setChecked(true);
    // 0x2116 is the sign №, expected in the text below.
    if (auto* symbol = dynamic_cast<TRVSymbolDialog*>(&Dialog)) symbol->Code->setValue(0x2116);
    if (auto* paste = dynamic_cast<TRVPasteSpecialDialog*>(&Dialog)) paste->PlainText->setChecked(true);
    return true;
  };
  Trigger(Id::Font);
  const TFontInfo& font = FStyle.TextStyles[FEditor.GetItemStyle(0)];
  EXPECT_EQ(font.Size, 20);
  EXPECT_EQ(font.Style, fsItalic);
  EXPECT_EQ(font.Color, clRed);
  // Selecting 0 to 2 covers "te", so the item is split and "xt" becomes item 1 in its old style.
  EXPECT_EQ(FEditor.GetItemStyle(1), 0);  // the unselected rest
  Trigger(Id::Paragraph);
  EXPECT_EQ(FStyle.ParaStyles[FEditor.GetItemPara(0)].SpaceBefore, 7);
  Trigger(Id::List);
  // The list marker now comes first, so item 0 reports the marker's special style number instead
  // of a text style.
  ASSERT_EQ(FEditor.GetItemStyle(0), rvsListMarker);
  EXPECT_EQ(FStyle.ListStyles[FEditor.Document().Items[0].Marker.ListNo].Levels[0].ListType,
            TRVListType::rvlstDecimal);
  // characterCount includes the final paragraph end, so one less is the last caret position, right
  // after "more". The bare caret also keeps the symbol from replacing a selection.
  Select(FEditor.document()->characterCount() - 1, FEditor.document()->characterCount() - 1);
  Trigger(Id::InsertSymbol);
  EXPECT_EQ(FEditor.Document().Items.back().Text, u"more\u2116");
  QApplication::clipboard()->setText("plain");
  Trigger(Id::PasteSpecial);
  EXPECT_EQ(FEditor.Document().Items.back().Text, u"more\u2116plain");
}

TEST_F(RVActionsTest, TableAndLineProperties) {
  Show({u"x"});
  ASSERT_TRUE(FEditor.InsertTable(2, 2));
  // The table action works on the table around the caret, so the caret has to be put into a cell
  // first.
  for (QTextFrame* frame : FEditor.document()->rootFrame()->childFrames())
    if (auto* inserted = qobject_cast<QTextTable*>(frame)) FEditor.setTextCursor(inserted->cellAt(1, 1).firstCursorPosition());
  FKit.ExecDialog = [](QDialog& Dialog) {
    if (auto* table = dynamic_cast<TRVTablePropertiesDialog*>(&Dialog)) {
      table->Border->setValue(3);
      table->Width->setValue(300);
    }
    if (auto* line = dynamic_cast<TRVLinePropertiesDialog*>(&Dialog)) {
      line->Color->SetColor(clBlue);
      line->Width->setValue(4);
    }
    return true;
  };
  Trigger(Id::TableProperties);
  const TRVItem* table = nullptr;
  for (const TRVItem& item : FEditor.Document().Items)
    if (item.Kind == TRVItemKind::Table) table = &item;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Table->BorderWidth, 3);
  EXPECT_EQ(table->Table->BestWidth, 300);

  // Position 0 lies outside the table, so the line becomes an item of the main text and not of a
  // cell.
  Select(0, 0);
  Trigger(Id::InsertHLine);
  FKit.UpdateActions();
  ASSERT_TRUE(FKit.Action(Id::ObjectProperties)->isEnabled());
  // ObjectProperties and GetCurrentLineInfo both go by the caret, so nothing may move it after the
  // line is inserted.
  Trigger(Id::ObjectProperties);
  TRVLineData line;
  ASSERT_TRUE(FEditor.GetCurrentLineInfo(line));
  EXPECT_EQ(line.Color, clBlue);
  EXPECT_EQ(line.Width, 4);
}

TEST(RVColorCombo, AutomaticNoneAndChange) {
  // The second argument decides whether the list has the entry for no colour. Entry 0 is the
  // automatic colour and is chosen at first; "Нет" follows as entry 1.
  TRVColorCombo combo(clBlack, true);
  combo.SetAutoCaption(QStringLiteral("Авто (чёрный)"));
  EXPECT_EQ(combo.itemText(0), QStringLiteral("Авто (чёрный)"));
  EXPECT_EQ(combo.itemText(1), QStringLiteral("Нет"));
  EXPECT_TRUE(combo.IsAuto());
  combo.SetColor(clNone);
  EXPECT_EQ(combo.Color(), clNone);
  combo.SetColor(0x123456);
  EXPECT_EQ(combo.Color(), 0x123456);
  int changes = 0;
  combo.OnColorChange = [&] { ++changes; };
  // Qt sends activated when the user picks an entry, so emitting it stands for a click.
  emit combo.activated(2);
  EXPECT_EQ(changes, 1);
  TRVColorCombo without(clBlack, false);
  EXPECT_EQ(without.findText(QStringLiteral("Нет")), -1);
}

// A colour of no name shows as the own colour with its swatch, not as "#993300"; the
// last entry picks any colour, and a cancelled pick keeps the colour shown.
TEST(RVColorCombo, OwnColourAndOtherColourPicker) {
  TRVColorCombo combo(clBlack, false);
  // The picker is the last entry, so the list starts with picker + 1 entries; an own colour adds
  // one more, giving picker + 2.
  const int picker = combo.count() - 1;
  EXPECT_EQ(combo.itemText(picker), QStringLiteral("Другой цвет..."));
  combo.SetColor(0x003399);
  EXPECT_EQ(combo.currentText(), QStringLiteral("Свой цвет"));
  EXPECT_EQ(combo.Color(), 0x003399);
  // TColor keeps red in the lowest byte: 0x003399 is blue 00, green 33, red 99, which makes
  // QColor(0x99, 0x33, 0x00). The pixel at 5,5 lies well inside the 12 by 12 swatch.
  EXPECT_EQ(combo.itemIcon(combo.currentIndex()).pixmap(12, 12).toImage().pixelColor(5, 5), QColor(0x99, 0x33, 0x00));
  combo.SetColor(0x112233);  // the one own entry takes the new colour
  EXPECT_EQ(combo.count(), picker + 2);
  EXPECT_EQ(combo.Color(), 0x112233);

  int changes = 0;
  combo.OnColorChange = [&] { ++changes; };
  TColor offered = 0;
  combo.ChooseColor = [&](TColor& Color) {
    offered = Color;
    return false;
  };
  // A real click makes the picker entry current before activated arrives. Cancelling therefore has
  // to select the own colour again, or the box would go on showing the picker's caption.
  combo.setCurrentIndex(combo.count() - 1);
  emit combo.activated(combo.count() - 1);
  EXPECT_EQ(offered, 0x112233);
  EXPECT_EQ(combo.Color(), 0x112233);
  EXPECT_EQ(combo.currentText(), QStringLiteral("Свой цвет"));
  EXPECT_EQ(changes, 0);
  combo.ChooseColor = [](TColor& Color) {
    Color = 0x0000FF;  // red, a standard colour
    return true;
  };
  emit combo.activated(combo.count() - 1);
  EXPECT_EQ(combo.Color(), 0x0000FF);
  EXPECT_EQ(combo.currentText(), QStringLiteral("Красный"));
  EXPECT_EQ(changes, 1);
}

// The toolbar's font-name box gives back the name it shows, installed or not; a typed
// name is taken, the list of families stays.
TEST(RVFontNameCombo, ShowsAndGivesBackAnyName) {
  TRVFontNameCombo box;
  ASSERT_GT(box.count(), 0);
  const std::u16string installed = box.itemText(box.count() - 1).toStdU16String();
  // The installed name comes twice, so the box must also find its way back from a name the system
  // does not have.
  for (const std::u16string& name : {installed, std::u16string(u"Несуществующий шрифт"), installed}) {
    box.SetFontName(name);
    EXPECT_EQ(box.FontName(), name);
  }
  const int families = box.count();
  box.lineEdit()->clear();
  QTest::keyClicks(box.lineEdit(), "Typed Face");
  // Return commits the typed text. An editable QComboBox adds it to its list by default, which
  // would raise the count checked below.
  QTest::keyClick(box.lineEdit(), Qt::Key_Return);
  EXPECT_EQ(box.FontName(), u"Typed Face");
  EXPECT_EQ(box.count(), families);
}

TEST(RVDialogs, TitlesLabelsAndButtonsAreRussian) {
  QRegularExpression cyrillic("[А-яЁё]");
  TRVInsertTableDialog table;
  TRVFindDialog find(false), replace(true);
  TRVFontDialog font;
  TRVParaDialog para;
  TRVListDialog list;
  TRVSymbolDialog symbol;
  TRVPasteSpecialDialog paste(true);
  TRVTablePropertiesDialog tableProperties;
  TRVLinePropertiesDialog line;
  for (QDialog* dialog : std::initializer_list<QDialog*>{&table, &find, &replace, &font, &para, &list, &paste,
                                                        &tableProperties, &line}) {
    EXPECT_TRUE(dialog->windowTitle().contains(cyrillic));
    // findChildren searches at any depth, so labels inside group boxes are checked as well.
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      if (label->text().isEmpty() || label == symbol.Preview) continue;
      EXPECT_TRUE(label->text().contains(cyrillic)) << label->text().toStdString();
    }
    // QAbstractButton takes in push buttons, check boxes and radio buttons alike.
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
      EXPECT_TRUE(button->text().contains(cyrillic)) << button->text().toStdString();
    }
    for (QGroupBox* box : dialog->findChildren<QGroupBox*>()) {
      EXPECT_TRUE(box->title().contains(cyrillic));
    }
  }
}

}  // namespace
}  // namespace plat
