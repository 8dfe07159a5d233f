#pragma once
// TRVActionKit: the ready-made editing actions as QActions with Russian captions and
// their shortcuts, acting on the focused editor. Every action has an execute and an
// update hook that the application may replace (it does for copy, select all, find
// and find next); UpdateActions runs every update hook.

#include <array>
#include <functional>

#include <QAction>
#include <QObject>

#include "platform/richtext/RichViewEdit.h"

class QDialog;

namespace plat {

enum class TRVActionId {
  Cut, Copy, Paste, PasteSpecial, Undo, Redo, SelectAll, Find, FindNext, Replace, ChangeCase,
  InsertPageBreak, RemovePageBreak, Font, TextColor, TextHighlight, Paragraph, List,
  Bold, Italic, Underline, StrikeOut, Superscript, Subscript, FontGrow, FontShrink,
  AlignLeft, AlignCenter, AlignRight, AlignJustify, Bullets, Numbering, IndentDec, IndentInc,
  ShowSpecialCharacters, InsertHLine, InsertSymbol, InsertTable,
  TableInsertColLeft, TableInsertColRight, TableInsertRowAbove, TableInsertRowBelow,
  TableDelete, TableDeleteCols, TableDeleteRows,
  TableSelect, TableSelectCols, TableSelectRows, TableSelectCell,
  CellVAlignDefault, CellVAlignTop, CellVAlignMiddle, CellVAlignBottom,
  CellBorderLeft, CellBorderRight, CellBorderTop, CellBorderBottom, CellBorderAll, CellBorderNone,
  TableMergeCells, TableSplitCells, TableGrid, TableProperties, ObjectProperties,
  Count
};
constexpr int RVActionCount = static_cast<int>(TRVActionId::Count);

class TRVActionKit : public QObject {
  Q_OBJECT

public:
  explicit TRVActionKit(QObject* Parent = nullptr);

  QAction* Action(TRVActionId Id) const { return FActions[std::size_t(Id)]; }
  void SetExecute(TRVActionId Id, std::function<void()> Execute);
  void SetUpdate(TRVActionId Id, std::function<void(QAction&)> Update);
  void UpdateActions();

  // The editor the actions act on; by default the focused widget when it is an editor.
  std::function<TCustomRichViewEdit*()> FocusedEditor;
  // Shows a dialog modally; true when it was confirmed. Tests put in their own.
  std::function<bool(QDialog&)> ExecDialog;
  // The colour chosen for the colour actions; false when none was.
  std::function<bool(const QString& Title, TColor& Color)> ChooseColor;

  // The list styles the bullet and numbering actions use, found or added in a sheet.
  static int BulletListStyle(TRVStyle& Style);
  static int NumberingListStyle(TRVStyle& Style);

private:
  void Define();
  void DefaultUpdate(TRVActionId Id, QAction& Action);
  void Run(TRVActionId Id);

  std::array<QAction*, RVActionCount> FActions{};
  std::array<std::function<void()>, RVActionCount> FExecute;
  std::array<std::function<void(QAction&)>, RVActionCount> FUpdate;
};

// The next case of a text for the change-case action: lower, then upper, then each
// word capitalised, then lower again.
std::u16string NextCase(const std::u16string& Text);

}  // namespace plat
