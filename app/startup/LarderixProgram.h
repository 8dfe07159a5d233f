#pragma once
// TLarderixProgram: the start-up of the program once its QApplication exists, and its
// end. Start loads the settings, hands a file to the user's running instance when the
// single-instance option asks for it, or else sets up the engine, shows the main
// window, listens for later starts, registers the book file type and opens the book
// named on the command line (or the book closed last).

#include <memory>
#include <string>

#include <QStringList>
#include <QTranslator>

#include "app/startup/FileTypeTexts.h"
#include "app/startup/SingleInstance.h"

namespace larderix {

class TEngineUserInterface;
class THandOverReceiver;
class TLarderixMainForm;
class TReadyLine;

class TLarderixProgram {
public:
  // Arguments: the command line without the program; ExecutablePath: the program's
  // file, beside which a settings file may lie and which the association starts.
  TLarderixProgram(QStringList Arguments, std::string ExecutablePath, TSingleInstanceOptions Options = {});
  ~TLarderixProgram();
  TLarderixProgram(const TLarderixProgram&) = delete;
  TLarderixProgram& operator=(const TLarderixProgram&) = delete;

  // False when the running instance took the file over: the process ends then,
  // writing no settings. True once the main window is shown; Ready is written then.
  bool Start(TReadyLine& Ready);

  // Null until Start made it; deleted with the program.
  TLarderixMainForm* MainForm() const { return FMainForm.get(); }

private:
  void LoadQtTranslation();
  void OpenFirstBook();

  QStringList FArguments;
  std::string FExecutablePath;
  TSingleInstance FInstance;
  QTranslator FQtTranslator;
  TFileTypeTexts FFileTypeTexts{FQtTranslator};
  std::unique_ptr<TLarderixMainForm> FMainForm;
  std::unique_ptr<TEngineUserInterface> FEngineUserInterface;
  std::unique_ptr<THandOverReceiver> FReceiver;
  bool FEngineStarted = false;
};

}  // namespace larderix
