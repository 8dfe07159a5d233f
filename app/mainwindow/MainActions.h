#pragma once
// The main window's own commands: each a QAction named as the program names it, with
// its caption, shortcut and the rule that decides when it is enabled. The ready-made
// editing actions of the rich-text pack come from its kit instead.

#include <QAction>
#include <QList>
#include <QObject>

namespace larderix {

// When an action is enabled.
enum class TActionRule {
  Always,
  BookWindow,       // a book window is active
  SelectedNode,     // the active book window has a selected tree node
  PreviousSibling,  // the selected node has a previous sibling
  NextSibling,      // the selected node has a next sibling
  EditorFocused,    // a recipe editor of the active book window has the focus
  EditorMenu,       // set by the editor menu when it opens
};

// What the enabling rules look at, gathered once per update.
struct TActionState {
  bool BookWindow = false;
  bool SelectedNode = false;
  bool PreviousSibling = false;
  bool NextSibling = false;
  bool EditorFocused = false;
  // The active book is open read-only: the commands that change it stay disabled.
  bool ReadOnlyBook = false;
};

bool RuleHolds(TActionRule Rule, const TActionState& State);

// Makes every action of the table as a child of Owner.
void MakeMainActions(QObject& Owner);

// The rule of an action made by MakeMainActions.
TActionRule ActionRule(const QAction& Action);

// Whether the command behind the action exists yet. Commands of the book window that it
// does not offer yet stay disabled whatever their rule says.
bool IsActionConnected(const QAction& Action);
void SetActionConnected(QAction& Action);

// Whether the action's command writes the active book (its tree, its rows).
bool ChangesBook(const QAction& Action);

// Sets every connected action of Owner's table enabled or disabled by its rule, the
// commands that change the book disabled on a read-only book; actions of the editor
// menu are left as the menu set them.
void ApplyActionRules(QObject& Owner, const TActionState& State);

}  // namespace larderix
