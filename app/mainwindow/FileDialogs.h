#pragma once
// The open and save dialogs of the main window: Qt's own file dialog (the same on
// every desktop, and one that tests can drive), with filters written as
// "description|patterns|..." and filter indexes from 1. A dialog without a folder of
// its own opens in the folder of the file last chosen in any of them, which the
// settings keep from one start to the next.

#include <optional>
#include <string>

#include <QString>

class QWidget;

namespace larderix {

// The title of every save dialog of the program.
inline constexpr const char* kSaveDialogTitle = "Сохранить как...";

struct TFileDialogRequest {
  QString Title;
  QString Filter;
  int FilterIndex = 1;
  // The file name first shown, empty for none.
  std::string FileName;
  // The folder first shown, empty for the folder last used.
  std::string InitialDir;
};

// The absolute path of an existing file the user chose; none when cancelled.
std::optional<std::string> ChooseFileToOpen(QWidget* Parent, const TFileDialogRequest& Request);

// The absolute path the user chose to write, after confirming that an existing file
// may be replaced; none when cancelled.
std::optional<std::string> ChooseFileToSave(QWidget* Parent, const TFileDialogRequest& Request);

}  // namespace larderix
