// TLarderixMainForm: the actions of the book window's structure commands, run on the
// active book window.

#include "app/bookwindow/BookForm.h"
#include "app/dialogs/ErrorBox.h"
#include "app/mainwindow/LarderixMainForm.h"
#include "app/mainwindow/MainActions.h"

namespace larderix {

// Binds seven named actions to member functions of TBookForm through one table, so that a further
// command is a further row. Each Action result is dereferenced at once, so every name must have an
// action. The active book window is looked up at trigger time; with none, the command does
// nothing.
void TLarderixMainForm::ConnectStructureActions() {
  const std::pair<const char*, void (TBookForm::*)()> commands[] = {
      {"actNewSection", &TBookForm::NewSection},     {"actNewSubSection", &TBookForm::NewSubSection},
      {"actNewRecipe", &TBookForm::NewRecipe},       {"actRecipeDelete", &TBookForm::DeleteCurrent},
      {"actRecipeMoveUp", &TBookForm::MoveActiveUp}, {"actRecipeMoveDown", &TBookForm::MoveActiveDown},
      {"actSort", &TBookForm::Sort},
  };
  for (const auto& [name, command] : commands) {
    QAction* action = Action(QString::fromLatin1(name));
    SetActionConnected(*action);
    connect(action, &QAction::triggered, this, [this, command = command] {
      CatchAtEdge(this, [&] {
        if (TBookForm* form = ActiveBookForm()) (form->*command)();
      });
    });
  }
}

}  // namespace larderix
