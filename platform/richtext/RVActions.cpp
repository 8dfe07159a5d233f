/*
 * Turns a table of captions, shortcuts and icons into QActions, one for each TRVActionId, and
 * carries them out on the rich-text editor that has the focus. A triggered action goes to the
 * function given to SetExecute, or else to Run; UpdateActions likewise asks the function given to
 * SetUpdate, or else DefaultUpdate, for the enabled and checked state. The editor is looked up
 * anew each time through FocusedEditor, so one set of actions serves several editors. Dialogs and
 * the colour choice go through ExecDialog and ChooseColor, which can be replaced.
 */
#include "platform/richtext/RVActions.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QMimeData>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextTable>

#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/CommandIcon.h"
#include "platform/richtext/RVDialogs.h"
#include "platform/richtext/RVTextFormats.h"
#include "platform/text/CaseMapping.h"

namespace plat {
namespace {

using Id = TRVActionId;

struct TActionText {
  Id Action;
  const char* Caption;
  QKeySequence Shortcut;
  bool Checkable;
  // The freedesktop icon name ("" for none) and the label drawn where the theme has none.
  const char* IconName;
  const char* IconLabel;
};

// Key 12 is the Clear key of the number pad.
const QKeySequence AltClear(Qt::ALT | Qt::Key_Clear);

// The constructor files each row under its own Action, so the order of rows has no effect.
// AltClear has to stay above this table: objects of one source file are initialised from top to
// bottom, and a row copies it.
const TActionText ActionTexts[] = {
    {Id::Cut, "Вырезать", QKeySequence(Qt::CTRL | Qt::Key_X), false, "edit-cut", "✂"},
    {Id::Copy, "Копировать", QKeySequence(Qt::CTRL | Qt::Key_C), false, "edit-copy", "⎘"},
    {Id::Paste, "Вставить", QKeySequence(Qt::CTRL | Qt::Key_V), false, "edit-paste", "П"},
    {Id::PasteSpecial, "Специальная вставка...", {}, false, "", "П*"},
    {Id::Undo, "Отменить", QKeySequence(Qt::CTRL | Qt::Key_Z), false, "edit-undo", "↶"},
    {Id::Redo, "Повторить", QKeySequence(Qt::CTRL | Qt::Key_Y), false, "edit-redo", "↷"},
    {Id::SelectAll, "Выделить всё", QKeySequence(Qt::CTRL | Qt::Key_A), false, "edit-select-all", "В"},
    {Id::Find, "Найти...", QKeySequence(Qt::CTRL | Qt::Key_F), false, "edit-find", "Н"},
    {Id::FindNext, "Найти далее", QKeySequence(Qt::Key_F3), false, "", "Н»"},
    {Id::Replace, "Заменить...", QKeySequence(Qt::CTRL | Qt::Key_H), false, "edit-find-replace", "З"},
    {Id::ChangeCase, "Изменить регистр", QKeySequence(Qt::SHIFT | Qt::Key_F3), false, "", "Aa"},
    {Id::InsertPageBreak, "Вставить разрыв страницы", QKeySequence(Qt::CTRL | Qt::Key_Return), false, "", "↵"},
    {Id::RemovePageBreak, "Удалить разрыв страницы", {}, false, "", "↵×"},
    {Id::Font, "Шрифт...", {}, false, "preferences-desktop-font", "Ш"},
    {Id::TextColor, "Цвет текста", {}, false, "", "A"},
    {Id::TextHighlight, "Цвет выделения текста", {}, false, "", "Ab"},
    {Id::Paragraph, "Абзац...", {}, false, "", "¶"},
    {Id::List, "Список...", {}, false, "", "☰"},
    {Id::Bold, "Полужирный", QKeySequence(Qt::CTRL | Qt::Key_B), true, "format-text-bold", "Ж"},
    {Id::Italic, "Курсив", QKeySequence(Qt::CTRL | Qt::Key_I), true, "format-text-italic", "К"},
    {Id::Underline, "Подчёркнутый", QKeySequence(Qt::CTRL | Qt::Key_U), true, "format-text-underline", "Ч"},
    {Id::StrikeOut, "Зачёркнутый", {}, true, "format-text-strikethrough", "З"},
    {Id::Superscript, "Надстрочный", {}, true, "format-text-superscript", "x²"},
    {Id::Subscript, "Подстрочный", {}, true, "format-text-subscript", "x₂"},
    {Id::FontGrow, "Увеличить шрифт", {}, false, "", "A+"},
    {Id::FontShrink, "Уменьшить шрифт", {}, false, "", "A−"},
    {Id::AlignLeft, "По левому краю", {}, true, "format-justify-left", "⇤"},
    {Id::AlignCenter, "По центру", {}, true, "format-justify-center", "↔"},
    {Id::AlignRight, "По правому краю", {}, true, "format-justify-right", "⇥"},
    {Id::AlignJustify, "По ширине", {}, true, "format-justify-fill", "≡"},
    {Id::Bullets, "Маркеры", {}, true, "format-list-unordered", "•"},
    {Id::Numbering, "Нумерация", {}, true, "format-list-ordered", "1."},
    {Id::IndentDec, "Уменьшить отступ", {}, false, "format-indent-less", "⇠"},
    {Id::IndentInc, "Увеличить отступ", {}, false, "format-indent-more", "⇢"},
    {Id::ShowSpecialCharacters, "Непечатные символы", {}, true, "", "¶"},
    {Id::InsertHLine, "Горизонтальная линия", {}, false, "", "—"},
    {Id::InsertSymbol, "Символ...", {}, false, "accessories-character-map", "Ω"},
    {Id::InsertTable, "Вставить таблицу", {}, false, "insert-table", "▦"},
    {Id::TableInsertColLeft, "Столбец слева", {}, false, "", "◧+"},
    {Id::TableInsertColRight, "Столбец справа", {}, false, "", "+◨"},
    {Id::TableInsertRowAbove, "Строку выше", {}, false, "", "▀+"},
    {Id::TableInsertRowBelow, "Строку ниже", {}, false, "", "▄+"},
    {Id::TableDelete, "Таблицу", {}, false, "", "▦×"},
    {Id::TableDeleteCols, "Столбцы", {}, false, "", "▥×"},
    {Id::TableDeleteRows, "Строки", {}, false, "", "▤×"},
    {Id::TableSelect, "Таблицу", AltClear, false, "", "▦"},
    {Id::TableSelectCols, "Столбцы", {}, false, "", "▥"},
    {Id::TableSelectRows, "Строки", {}, false, "", "▤"},
    {Id::TableSelectCell, "Ячейку", {}, false, "", "□"},
    {Id::CellVAlignDefault, "По умолчанию", {}, false, "", "↕"},
    {Id::CellVAlignTop, "По верхнему краю", {}, false, "", "↑"},
    {Id::CellVAlignMiddle, "По середине", {}, false, "", "↕"},
    {Id::CellVAlignBottom, "По нижнему краю", {}, false, "", "↓"},
    {Id::CellBorderLeft, "Левая граница", {}, false, "", "▏"},
    {Id::CellBorderRight, "Правая граница", {}, false, "", "▕"},
    {Id::CellBorderTop, "Верхняя граница", {}, false, "", "▔"},
    {Id::CellBorderBottom, "Нижняя граница", {}, false, "", "▁"},
    {Id::CellBorderAll, "Все границы", {}, false, "", "▣"},
    {Id::CellBorderNone, "Без границ", {}, false, "", "□"},
    {Id::TableMergeCells, "Объединить ячейки", {}, false, "", "⊞"},
    {Id::TableSplitCells, "Разбить ячейки", {}, false, "", "⊟"},
    {Id::TableGrid, "Линии сетки", {}, true, "", "#"},
    {Id::TableProperties, "Свойства таблицы...", {}, false, "document-properties", "▦…"},
    {Id::ObjectProperties, "Свойства объекта...", {}, false, "document-properties", "…"},
};
// Catches a missing or surplus row, but not an id listed twice. Each id must appear exactly once,
// because UpdateActions dereferences the action of every id.
static_assert(std::size(ActionTexts) == RVActionCount);

// Pixels, as the RTF writer multiplies paragraph indents by 15: one step is 360 twips, a quarter
// of an inch.
constexpr int IndentStep = 24;

// A range test, so it rests on the order of TRVActionId. An id placed between these two becomes a
// table action: Run ignores it when the caret is outside a table, and DefaultUpdate disables it
// there unless it has a case of its own.
bool IsTableAction(Id A) { return A >= Id::TableInsertColLeft && A <= Id::TableProperties; }

// The actions that only read the document or change how it is shown: the only ones a
// read-only editor offers.
bool OnlyReads(Id A) {
  // An id that is not listed counts as changing the document, so a new action stays disabled in a
  // read-only editor until it is added here.
  switch (A) {
    case Id::Copy:
    case Id::SelectAll:
    case Id::Find:
    case Id::FindNext:
    case Id::ShowSpecialCharacters:
    case Id::TableSelect:
    case Id::TableSelectCols:
    case Id::TableSelectRows:
    case Id::TableSelectCell:
    case Id::TableGrid: return true;
    default: return false;
  }
}

// The first and last selected cells, or the caret's cell.
struct TCellRange {
  // Row and Col are the first cell; Rows and Cols are counts, so the last row is Row + Rows - 1.
  int Row, Col, Rows, Cols;
};

// Qt reports a first row of -1 when the cursor has no cells selected. The caret's cell then stands
// in with its whole span: a merged cell of 2 rows by 3 columns gives Rows 2 and Cols 3, so
// deleting rows there removes both. The cursor must be inside Table.
TCellRange SelectedCells(QTextTable* Table, const QTextCursor& Cursor) {
  int row, rows, col, cols;
  Cursor.selectedTableCells(&row, &rows, &col, &cols);
  if (row < 0) {
    QTextTableCell cell = Table->cellAt(Cursor);
    return {cell.row(), cell.column(), cell.rowSpan(), cell.columnSpan()};
  }
  return {row, col, rows, cols};
}

void SelectCells(TCustomRichViewEdit& Editor, QTextTable* Table, int Row, int Col, int LastRow, int LastCol) {
  QTextCursor cursor = Table->cellAt(Row, Col).firstCursorPosition();
  cursor.setPosition(Table->cellAt(LastRow, LastCol).lastCursorPosition().position(), QTextCursor::KeepAnchor);
  Editor.setTextCursor(cursor);
}

// Sets each selected cell's format through Change.
void ChangeCells(QTextTable* Table, const QTextCursor& Cursor,
                 const std::function<void(QTextTableCellFormat&, int TableBorder)>& Change) {
  TCellRange range = SelectedCells(Table, Cursor);
  int border = Table->format().intProperty(rvpTableBorder);
  for (int r = range.Row; r < range.Row + range.Rows; ++r)
    for (int c = range.Col; c < range.Col + range.Cols; ++c) {
      QTextTableCell cell = Table->cellAt(r, c);
      // cellAt returns the spanning cell for every grid place it covers. Only its top left place
      // is let through, so Change runs once for each cell; run twice, a border toggle would cancel
      // itself. For a cell spanning columns 0 and 1, cellAt(0, 1) reports column 0 and is skipped.
      if (cell.row() != r || cell.column() != c) continue;
      QTextTableCellFormat format = cell.format().toTableCellFormat();
      Change(format, std::clamp(border, 0, 1000));
      cell.setFormat(format);
    }
}

// Written twice: the property keeps the document's own value, the Qt alignment makes it show. Both
// must change together.
void SetCellVAlign(QTextTableCellFormat& Format, TRVCellVAlign VAlign) {
  Format.setProperty(rvpCellVAlign, int(VAlign));
  Format.setVerticalAlignment(VAlign == TRVCellVAlign::rvcMiddle   ? QTextCharFormat::AlignMiddle
                              : VAlign == TRVCellVAlign::rvcBottom ? QTextCharFormat::AlignBottom
                                                                   : QTextCharFormat::AlignTop);
}

// The mask in the property and the four Qt widths describe the same borders and must be set
// together. In a table with border width 0 all four widths are 0, but the mask still records which
// sides were chosen.
void SetCellBorders(QTextTableCellFormat& Format, std::uint8_t Borders, int Width) {
  Format.setProperty(rvpCellBorders, int(Borders));
  Format.setLeftBorder(Borders & rvbLeft ? Width : 0);
  Format.setTopBorder(Borders & rvbTop ? Width : 0);
  Format.setRightBorder(Borders & rvbRight ? Width : 0);
  Format.setBottomBorder(Borders & rvbBottom ? Width : 0);
}

// A cell without the property counts as having all its borders, so the first toggle of a side
// takes that side away.
std::uint8_t CellBorders(const QTextTableCellFormat& Format) {
  return Format.hasProperty(rvpCellBorders) ? std::uint8_t(Format.intProperty(rvpCellBorders)) : AllCellBorders;
}

// Looks for an equal one-level list before adding one, so repeated use of the command gets the
// same style number and does not fill the table with copies.
int FindOrAddList(TRVStyle& Style, TRVListType Type) {
  TRVListInfo list;
  list.Levels.push_back({Type, IndentStep, 0});
  int found = Style.ListStyles.FindSuchStyle(0, list);
  return found >= 0 ? found : Style.ListStyles.FindOrAdd(list);
}

}  // namespace

// Steps through the cases: "иван петров" becomes "ИВАН ПЕТРОВ", then "Иван Петров", then lower
// case again, as any mixed text does. Text without letters equals both forms and comes back
// unchanged. One index serves both mapped strings, so the mappings must keep the text's length.
std::u16string NextCase(const std::u16string& Text) {
  std::u16string lower = LowerCaseWide(Text), upper = UpperCaseWide(Text);
  if (Text == upper && Text != lower) {
    std::u16string capitalised = lower;
    // A character is raised when the one before it is neither letter nor digit: "3D-МОДЕЛЬ"
    // becomes "3d-Модель", with the d left small because it follows a digit.
    for (std::size_t i = 0; i < capitalised.size(); ++i)
      if (i == 0 || !QChar::isLetterOrNumber(char32_t(capitalised[i - 1])))
        capitalised[i] = upper[i];
    return capitalised;
  }
  return Text == lower ? upper : lower;
}

int TRVActionKit::BulletListStyle(TRVStyle& Style) { return FindOrAddList(Style, TRVListType::rvlstBullet); }
int TRVActionKit::NumberingListStyle(TRVStyle& Style) { return FindOrAddList(Style, TRVListType::rvlstDecimal); }

TRVActionKit::TRVActionKit(QObject* Parent) : QObject(Parent) {
  // Gives null when the focus is on no widget or on one of another class; DefaultUpdate then
  // disables the action and Run does nothing.
  FocusedEditor = [] { return qobject_cast<TCustomRichViewEdit*>(QApplication::focusWidget()); };
  ExecDialog = [](QDialog& Dialog) { return Dialog.exec() == QDialog::Accepted; };
  ChooseColor = [](const QString& Title, TColor& Color) {
    QColor chosen = QColorDialog::getColor(ToQColor(Color), QApplication::activeWindow(), Title);
    // Cancelling gives an invalid colour, and the caller's value is then left as it was.
    if (chosen.isValid()) Color = FromQColor(chosen);
    return chosen.isValid();
  };
  for (const TActionText& text : ActionTexts) {
    auto* action = new QAction(QString::fromUtf8(text.Caption), this);
    action->setShortcut(text.Shortcut);
    action->setCheckable(text.Checkable);
    action->setIcon(CommandIcon(text.IconName, QString::fromUtf8(text.IconLabel)));
    // The grid setting belongs to the editor class, not to one editor, so its action can take the
    // right state before any editor has the focus.
    if (text.Action == Id::TableGrid) action->setChecked(TCustomRichViewEdit::TableGridShown());
    Id id = text.Action;
    // The id is captured by value, as text lasts for one turn of the loop only. FExecute is read
    // when the action fires, so a function set later still takes effect. Qt flips a checkable
    // action before it sends triggered, so isChecked in Run already gives the new state.
    connect(action, &QAction::triggered, this, [this, id] {
      if (FExecute[std::size_t(id)])
        FExecute[std::size_t(id)]();
      else
        Run(id);
    });
    FActions[std::size_t(id)] = action;
  }
}

// An empty function hands the action back to Run.
void TRVActionKit::SetExecute(TRVActionId Id, std::function<void()> Execute) {
  FExecute[std::size_t(Id)] = std::move(Execute);
}

// The function replaces DefaultUpdate altogether, so it has to set the enabled state too,
// including for a read-only editor.
void TRVActionKit::SetUpdate(TRVActionId Id, std::function<void(QAction&)> Update) {
  FUpdate[std::size_t(Id)] = std::move(Update);
}

void TRVActionKit::UpdateActions() {
  // Relies on the ids running from 0 to RVActionCount - 1, as the index is cast straight to an id.
  for (int i = 0; i < RVActionCount; ++i) {
    if (FUpdate[std::size_t(i)])
      FUpdate[std::size_t(i)](*FActions[std::size_t(i)]);
    else
      DefaultUpdate(static_cast<Id>(i), *FActions[std::size_t(i)]);
  }
}

// An action starts as enabled when there is an editor, its case may narrow that or set the check
// mark, and the read-only rule comes last so that it overrides the case. Without an editor the
// check mark stays as it was. setChecked does not send triggered, so updating runs no command.
void TRVActionKit::DefaultUpdate(TRVActionId A, QAction& Action) {
  TCustomRichViewEdit* editor = FocusedEditor();
  bool enabled = editor != nullptr;
  if (editor) {
    QTextCursor cursor = editor->textCursor();
    // The current number may lie outside the style table, and the clamp brings it to the nearest
    // entry. The table must hold at least one style, or the bounds would be reversed.
    int styleNo = std::clamp(editor->CurTextStyleNo(), 0, editor->Style().TextStyles.Count() - 1);
    const TFontInfo& font = editor->Style().TextStyles[styleNo];
    int paraNo = std::clamp(editor->CurParaStyleNo(), 0, editor->Style().ParaStyles.Count() - 1);
    TRVAlignment alignment = editor->Style().ParaStyles[paraNo].Alignment;
    switch (A) {
      case Id::Cut:
      case Id::Copy: enabled = cursor.hasSelection(); break;
      case Id::Paste: enabled = editor->canPaste(); break;
      case Id::Undo: enabled = editor->document()->isUndoAvailable(); break;
      case Id::Redo: enabled = editor->document()->isRedoAvailable(); break;
      case Id::RemovePageBreak: enabled = editor->PageBreakAtCaret(); break;
      case Id::Bold: Action.setChecked(font.Style & fsBold); break;
      case Id::Italic: Action.setChecked(font.Style & fsItalic); break;
      case Id::Underline: Action.setChecked(font.Style & fsUnderline); break;
      case Id::StrikeOut: Action.setChecked(font.Style & fsStrikeOut); break;
      case Id::Superscript:
        Action.setChecked(font.SubSuperScriptType == TRVSubSuperScriptType::rvsssSuperScript);
        break;
      case Id::Subscript: Action.setChecked(font.SubSuperScriptType == TRVSubSuperScriptType::rvsssSubscript); break;
      case Id::AlignLeft: Action.setChecked(alignment == TRVAlignment::rvaLeft); break;
      case Id::AlignCenter: Action.setChecked(alignment == TRVAlignment::rvaCenter); break;
      case Id::AlignRight: Action.setChecked(alignment == TRVAlignment::rvaRight); break;
      case Id::AlignJustify: Action.setChecked(alignment == TRVAlignment::rvaJustify); break;
      case Id::TableGrid: Action.setChecked(TCustomRichViewEdit::TableGridShown()); break;
      // A complex selection is one of table cells rather than of plain text, so a caret or some
      // marked words in one cell are not enough.
      case Id::TableMergeCells: enabled = cursor.currentTable() && cursor.hasComplexSelection(); break;
      // The only object with properties here is a horizontal line, so this asks whether the caret
      // is at one; the data fetched is not used.
      case Id::ObjectProperties: {
        TRVLineData line;
        enabled = editor->GetCurrentLineInfo(line);
        break;
      }
      default:
        if (IsTableAction(A)) enabled = cursor.currentTable() != nullptr;
    }
    if (editor->isReadOnly() && !OnlyReads(A)) enabled = false;
  }
  Action.setEnabled(enabled);
}

void TRVActionKit::Run(TRVActionId A) {
  if (A == Id::TableGrid) {  // every editor's, with or without a table at the caret
    TCustomRichViewEdit::SetTableGridShown(Action(A)->isChecked());
    return;
  }
  TCustomRichViewEdit* editor = FocusedEditor();
  if (!editor) return;
  TCustomRichViewEdit& e = *editor;
  // Whether to set or clear is decided once, from the style at the caret, and then applied to each
  // style the change is called for. A mix of bold and plain text thus ends up alike instead of
  // being swapped piece by piece.
  auto toggleStyle = [&](TFontStyles bit) {
    int styleNo = std::clamp(e.CurTextStyleNo(), 0, e.Style().TextStyles.Count() - 1);
    bool on = !(e.Style().TextStyles[styleNo].Style & bit);
    e.ApplyTextStyleChange([&](TFontInfo& f) { f.Style = on ? (f.Style | bit) : (f.Style & ~bit); });
  };
  // Superscript and subscript share one field, so choosing one replaces the other, and choosing
  // the current one returns to normal.
  auto toggleScript = [&](TRVSubSuperScriptType type) {
    int styleNo = std::clamp(e.CurTextStyleNo(), 0, e.Style().TextStyles.Count() - 1);
    bool on = e.Style().TextStyles[styleNo].SubSuperScriptType != type;
    e.ApplyTextStyleChange(
        [&](TFontInfo& f) { f.SubSuperScriptType = on ? type : TRVSubSuperScriptType::rvsssNormal; });
  };
  auto align = [&](TRVAlignment a) { e.ApplyParaStyleChange([&](TParaInfo& p) { p.Alignment = a; }); };
  auto chooseColor = [&](bool back) {
    int styleNo = std::clamp(e.CurTextStyleNo(), 0, e.Style().TextStyles.Count() - 1);
    TColor color = back ? e.Style().TextStyles[styleNo].BackColor : e.Style().TextStyles[styleNo].Color;
    // clNone is no colour the dialog could start from, so white stands in.
    if (color == clNone) color = clWhite;
    if (!ChooseColor(Action(A)->text(), color)) return;
    e.ApplyTextStyleChange([&](TFontInfo& f) { (back ? f.BackColor : f.Color) = color; });
  };
  QTextCursor cursor = e.textCursor();
  QTextTable* table = cursor.currentTable();
  // From here on the table cases may use table without a check.
  if (IsTableAction(A) && !table) return;
  switch (A) {
    case Id::Cut: e.cut(); break;
    case Id::Copy: e.copy(); break;
    case Id::Paste: e.paste(); break;
    case Id::Undo: e.Undo(); break;
    case Id::Redo: e.Redo(); break;
    case Id::SelectAll: e.SelectAll(); break;
    case Id::Find:
    case Id::FindNext:
    case Id::Replace: {
      TRVFindDialog dialog(A == Id::Replace, &e);
      if (!ExecDialog(dialog)) break;
      // The search runs for all three ids. Only Replace goes on to insert text, and only after a
      // match; the tag is read after the search, so it is the one at the new caret.
      if (e.SearchText(dialog.Text(), dialog.Options()) && A == Id::Replace)
        e.InsertText(dialog.ReplaceText(), e.GetCurrentTag());
      break;
    }
    case Id::ChangeCase: e.ChangeSelectedText(NextCase); break;
    case Id::InsertPageBreak: e.SetPageBreak(true); break;
    case Id::RemovePageBreak: e.SetPageBreak(false); break;
    case Id::TextColor: chooseColor(false); break;
    case Id::TextHighlight: chooseColor(true); break;
    case Id::Bold: toggleStyle(fsBold); break;
    case Id::Italic: toggleStyle(fsItalic); break;
    case Id::Underline: toggleStyle(fsUnderline); break;
    case Id::StrikeOut: toggleStyle(fsStrikeOut); break;
    case Id::Superscript: toggleScript(TRVSubSuperScriptType::rvsssSuperScript); break;
    case Id::Subscript: toggleScript(TRVSubSuperScriptType::rvsssSubscript); break;
    // Each style grows from its own size, so differences within the text remain. The cap is
    // applied before adding: at MaxShownFontSize the min gives one less and the result is the
    // maximum again, and the addition cannot overflow.
    case Id::FontGrow: e.ApplyTextStyleChange([](TFontInfo& f) { f.Size = std::min(f.Size, MaxShownFontSize - 1) + 1; }); break;
    case Id::FontShrink: e.ApplyTextStyleChange([](TFontInfo& f) { f.Size = std::max(f.Size - 1, MinShownFontSize); }); break;
    case Id::AlignLeft: align(TRVAlignment::rvaLeft); break;
    case Id::AlignCenter: align(TRVAlignment::rvaCenter); break;
    case Id::AlignRight: align(TRVAlignment::rvaRight); break;
    case Id::AlignJustify: align(TRVAlignment::rvaJustify); break;
    case Id::Bullets: e.ToggleList(BulletListStyle(e.Style())); break;
    case Id::Numbering: e.ToggleList(NumberingListStyle(e.Style())); break;
    case Id::IndentDec: e.ApplyParaStyleChange([](TParaInfo& p) { p.LeftIndent = std::max(p.LeftIndent - IndentStep, 0); }); break;
    case Id::IndentInc: e.ApplyParaStyleChange([](TParaInfo& p) { p.LeftIndent += IndentStep; }); break;
    case Id::ShowSpecialCharacters: {
      // Starts from the document's present option so that its other settings, such as tab stops,
      // are kept. The flags are replaced as a whole, not merged.
      QTextOption option = e.document()->defaultTextOption();
      option.setFlags(Action(A)->isChecked() ? QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators
                                              : QTextOption::Flags());
      e.document()->setDefaultTextOption(option);
      break;
    }
    case Id::Font: {
      TRVFontDialog dialog(&e);
      int styleNo = std::clamp(e.CurTextStyleNo(), 0, e.Style().TextStyles.Count() - 1);
      dialog.SetFont(e.Style().TextStyles[styleNo]);
      if (ExecDialog(dialog)) e.ApplyTextStyleChange([&](TFontInfo& f) { dialog.GetFont(f); });
      break;
    }
    case Id::Paragraph: {
      TRVParaDialog dialog(&e);
      int paraNo = std::clamp(e.CurParaStyleNo(), 0, e.Style().ParaStyles.Count() - 1);
      dialog.SetPara(e.Style().ParaStyles[paraNo]);
      if (ExecDialog(dialog)) e.ApplyParaStyleChange([&](TParaInfo& p) { dialog.GetPara(p); });
      break;
    }
    case Id::List: {
      TRVListDialog dialog(&e);
      if (!ExecDialog(dialog)) break;
      TRVListDialog::TChoice choice = dialog.Choice();
      e.ToggleList(choice == TRVListDialog::lcNone      ? -1
                   : choice == TRVListDialog::lcBullets ? BulletListStyle(e.Style())
                                                        : NumberingListStyle(e.Style()));
      break;
    }
    case Id::InsertSymbol: {
      TRVSymbolDialog dialog(&e);
      if (ExecDialog(dialog) && !dialog.Symbol().empty()) e.InsertText(dialog.Symbol());
      break;
    }
    case Id::PasteSpecial: {
      const QMimeData* data = QApplication::clipboard()->mimeData();
      if (!data) break;
      TRVPasteSpecialDialog dialog(data->hasFormat(RVFMimeType), &e);
      if (!ExecDialog(dialog)) break;
      // The document format goes in through a stream; plain text is inserted only if the clipboard
      // has some, and otherwise nothing changes.
      if (!dialog.AsPlainText()) {
        TByteArrayStream stream(data->data(RVFMimeType));
        e.InsertRVFFromStream(stream);
      } else if (data->hasText()) {
        e.InsertText(data->text().toStdU16String());
      }
      break;
    }
    case Id::TableProperties: {
      TRVTablePropertiesDialog dialog(&e);
      // A copy, which takes effect only through setFormat, so cancelling leaves the table alone.
      // Each value is stored twice, in Qt's own setting for display and in the rvp property that
      // this dialog and the cell borders read back. A width of 0 means none is set and becomes a
      // default QTextLength instead of a fixed one.
      QTextTableFormat format = table->format();
      dialog.Border->setValue(std::clamp(format.intProperty(rvpTableBorder), 0, 1000));
      dialog.Padding->setValue(std::clamp(format.intProperty(rvpTablePadding), 0, 1000));
      dialog.Spacing->setValue(std::clamp(format.intProperty(rvpTableSpacing), 0, 1000));
      dialog.Width->setValue(std::clamp(format.intProperty(rvpTableBestWidth), 0, 100000));
      if (!ExecDialog(dialog)) break;
      format.setBorder(dialog.Border->value());
      format.setCellPadding(dialog.Padding->value());
      format.setCellSpacing(dialog.Spacing->value());
      format.setWidth(dialog.Width->value() > 0 ? QTextLength(QTextLength::FixedLength, dialog.Width->value())
                                                : QTextLength());
      format.setProperty(rvpTableBorder, dialog.Border->value());
      format.setProperty(rvpTablePadding, dialog.Padding->value());
      format.setProperty(rvpTableSpacing, dialog.Spacing->value());
      format.setProperty(rvpTableBestWidth, dialog.Width->value());
      table->setFormat(format);
      break;
    }
    case Id::ObjectProperties: {
      TRVLineData line;
      if (!e.GetCurrentLineInfo(line)) break;
      TRVLinePropertiesDialog dialog(&e);
      dialog.SetLine(line);
      if (ExecDialog(dialog)) e.SetCurrentLineInfo(dialog.Line());
      break;
    }
    case Id::InsertHLine: {
      TRVItem line;
      line.Kind = TRVItemKind::Line;
      e.InsertItem(line);
      break;
    }
    case Id::InsertTable: {
      TRVInsertTableDialog dialog(&e);
      if (ExecDialog(dialog)) e.InsertTable(dialog.Rows->value(), dialog.Columns->value());
      break;
    }
    case Id::TableInsertColLeft: table->insertColumns(table->cellAt(cursor).column(), 1); break;
    case Id::TableInsertColRight: {
      QTextTableCell cell = table->cellAt(cursor);
      // Counts from the cell's right edge: a merged cell at column 1 that spans 2 columns gives 3,
      // so the new column lands beside the cell and not inside its span. TableInsertRowBelow does
      // the same with rows.
      table->insertColumns(cell.column() + cell.columnSpan(), 1);
      break;
    }
    case Id::TableInsertRowAbove: table->insertRows(table->cellAt(cursor).row(), 1); break;
    case Id::TableInsertRowBelow: {
      QTextTableCell cell = table->cellAt(cursor);
      table->insertRows(cell.row() + cell.rowSpan(), 1);
      break;
    }
    // Qt removes a table once all its rows are gone.
    case Id::TableDelete: table->removeRows(0, table->rows()); break;
    case Id::TableDeleteCols: {
      TCellRange range = SelectedCells(table, cursor);
      table->removeColumns(range.Col, range.Cols);
      break;
    }
    case Id::TableDeleteRows: {
      TCellRange range = SelectedCells(table, cursor);
      table->removeRows(range.Row, range.Rows);
      break;
    }
    case Id::TableSelect: {
      QTextCursor all(e.document());
      // The positions just before and just after the table's content take in the table itself, not
      // only the text of its cells.
      all.setPosition(table->firstPosition() - 1);
      all.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
      e.setTextCursor(all);
      break;
    }
    case Id::TableSelectCols: {
      TCellRange range = SelectedCells(table, cursor);
      // Keeps the selected columns and stretches the rows over the whole table; TableSelectRows
      // does the reverse.
      SelectCells(e, table, 0, range.Col, table->rows() - 1, range.Col + range.Cols - 1);
      break;
    }
    case Id::TableSelectRows: {
      TCellRange range = SelectedCells(table, cursor);
      SelectCells(e, table, range.Row, 0, range.Row + range.Rows - 1, table->columns() - 1);
      break;
    }
    case Id::TableSelectCell: {
      QTextTableCell cell = table->cellAt(cursor);
      SelectCells(e, table, cell.row(), cell.column(), cell.row(), cell.column());
      break;
    }
    case Id::CellVAlignDefault:
    case Id::CellVAlignTop:
    case Id::CellVAlignMiddle:
    case Id::CellVAlignBottom: {
      // Default and top give the same value, so a cell does not remember which of the two was
      // chosen.
      TRVCellVAlign valign = A == Id::CellVAlignMiddle   ? TRVCellVAlign::rvcMiddle
                             : A == Id::CellVAlignBottom ? TRVCellVAlign::rvcBottom
                                                         : TRVCellVAlign::rvcTop;
      ChangeCells(table, cursor, [&](QTextTableCellFormat& f, int) { SetCellVAlign(f, valign); });
      break;
    }
    case Id::CellBorderLeft:
    case Id::CellBorderRight:
    case Id::CellBorderTop:
    case Id::CellBorderBottom:
    case Id::CellBorderAll:
    case Id::CellBorderNone: {
      const std::uint8_t bits = A == Id::CellBorderLeft     ? std::uint8_t(rvbLeft)
                                : A == Id::CellBorderRight  ? std::uint8_t(rvbRight)
                                : A == Id::CellBorderTop    ? std::uint8_t(rvbTop)
                                : A == Id::CellBorderBottom ? std::uint8_t(rvbBottom)
                                                            : AllCellBorders;
      ChangeCells(table, cursor, [&](QTextTableCellFormat& f, int width) {
        // A single side is flipped in each cell by itself: with the left border on in one cell and
        // off in the next, the command swaps them. All and none set the whole mask and do not use
        // bits.
        std::uint8_t borders = A == Id::CellBorderAll    ? AllCellBorders
                               : A == Id::CellBorderNone ? 0
                                                         : std::uint8_t(CellBorders(f) ^ bits);
        SetCellBorders(f, borders, width);
      });
      break;
    }
    case Id::TableMergeCells: table->mergeCells(cursor); break;
    case Id::TableSplitCells: {
      QTextTableCell cell = table->cellAt(cursor);
      // Pieces of 1 by 1 break a merged cell down to single grid cells. Qt splits only cells that
      // span several rows or columns, so a plain cell stays as it is.
      table->splitCell(cell.row(), cell.column(), 1, 1);
      break;
    }
    // TableGrid has returned at the top, and Count is no action. They are listed because the
    // switch has no default, which lets a compiler point out an id that has no case.
    case Id::TableGrid:
    case Id::Count: break;
  }
}

}  // namespace plat
