/*
 * Brings the program up step by step and takes it down again. Start settles this process's role
 * first, so a start that hands its file over ends before any translation, engine or window exists.
 * Otherwise the engine comes before the main form, the form before the receiver that calls it, and
 * the book is loaded last. The global Config spans all of this, and FEngineStarted tells the
 * destructor whether there is an engine to shut down.
 */
#include "app/startup/LarderixProgram.h"

#include <QApplication>
#include <QLibraryInfo>

#include "app/mainwindow/FilePaths.h"
#include "app/mainwindow/LarderixMainForm.h"
#include "app/progress/EngineUserInterface.h"
#include "app/progress/InputGuard.h"
#include "app/settings/Config.h"
#include "app/startup/AppIcons.h"
#include "app/startup/BookFileType.h"
#include "app/startup/HandOverReceiver.h"
#include "app/startup/InstancePlaces.h"
#include "app/startup/ReadyLine.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/sql/expressions/QDBSQLExpressionService.h"
#include "engine/sql/statements/QDBSQLProcessor.h"
#include "platform/richtext/CommandIcon.h"

namespace larderix {

TLarderixProgram::TLarderixProgram(QStringList Arguments, std::string ExecutablePath, TSingleInstanceOptions Options)
    : FArguments(std::move(Arguments)),
      FExecutablePath(std::move(ExecutablePath)),
      FInstance(CurrentUserInstancePlaces(), Options) {}

TLarderixProgram::~TLarderixProgram() {
  // The receiver's handlers hold a raw pointer to the form, so the receiver goes first.
  FReceiver.reset();
  FMainForm.reset();
  FEngineUserInterface.reset();
  // Still false after a hand-over or when Start was never called; finalizing then would have no
  // matching initialization.
  if (FEngineStarted) {
    qdb::UnregisterSQLProcessorFactory();
    qdb::UnregisterSQLExpressionService();
    qdb::FinalizeEngine();
  }
  Config.reset();
}

void TLarderixProgram::LoadQtTranslation() {
  // If the Russian qtbase file is not found, neither translator is installed. Qt asks the
  // translator installed last first, so FFileTypeTexts gets each text before FQtTranslator does.
  if (FQtTranslator.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&FQtTranslator);
    QCoreApplication::installTranslator(&FFileTypeTexts);
  }
}

bool TLarderixProgram::Start(TReadyLine& Ready) {
  Config = std::make_unique<TConfig>(FExecutablePath);
  Config->Load();

  // The first argument, made absolute before it goes anywhere: handed over or kept in
  // the recent list, a relative path would name another file later.
  const std::string argument = FArguments.isEmpty() ? std::string() : AbsoluteFilePath(FArguments.first().toStdString());
  const bool argumentIsFile = !argument.empty() && IsExistingFile(argument);
  // An argument that names no existing file is handed over as an empty string, which stands for no
  // file.
  const TSingleInstance::TRole role =
      FInstance.Start(Config->isSingleInstance, argumentIsFile ? QString::fromStdString(argument) : QString());
  if (role == TSingleInstance::TRole::HandedOver) {
    Config.reset();
    return false;
  }

  LoadQtTranslation();
  // Before the window is made: its commands take their icons from the theme as they are made.
  plat::UseInstalledIconTheme();
  QApplication::setWindowIcon(ProgramIcon());
  qdb::InitializeEngine();
  qdb::RegisterSQLExpressionService();
  qdb::RegisterSQLProcessorFactory();
  FEngineStarted = true;
  FMainForm = std::make_unique<TLarderixMainForm>();
  FEngineUserInterface = SetEngineUserInterface(FMainForm.get());
  if (role == TSingleInstance::TRole::Listener) {
    TLarderixMainForm* form = FMainForm.get();
    FReceiver = std::make_unique<THandOverReceiver>(THandOverReceiver::THandlers{
        [form] { form->ActivateFromOutside(); },
        [form](const std::string& Path) { form->LoadFile(AbsoluteFilePath(Path)); },
        [] { return TInputGuard::Active(); }});
    FInstance.Listen(*FReceiver);
  }
  RegisterBookFileType(".lrx", FExecutablePath);

  FMainForm->show();
  // Any argument, even one that is no existing file, keeps the last book from being opened.
  if (!FArguments.isEmpty()) {
    if (argumentIsFile) FMainForm->LoadFile(argument);
  } else {
    OpenFirstBook();
  }
  // Written after the book is loaded, so the reported time includes the loading.
  Ready.Write();
  return true;
}

void TLarderixProgram::OpenFirstBook() {
  if (!Config->isLoadLast) return;
  const std::vector<std::string>& recent = FMainForm->RecentFiles().Items();
  // Just the newest entry is tried; if its file is gone, no older one is opened instead.
  if (!recent.empty() && IsExistingFile(recent.front())) FMainForm->LoadFile(recent.front());
}

}  // namespace larderix
