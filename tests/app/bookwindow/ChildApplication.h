#pragma once
// What a child process of the application's tests needs to run a book window: one
// QApplication, the engine with its SQL layer, and default settings in a private
// folder; all of it ended, the settings and the engine first, when it goes.

#include <QApplication>

#include <memory>

#include "app/settings/Config.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/sql/expressions/QDBSQLExpressionService.h"
#include "engine/sql/statements/QDBSQLProcessor.h"
#include "tests/support/TempDir.h"

namespace larderix::test {

class TChildApplication {
public:
  TChildApplication() {
    qdb::InitializeEngine();
    qdb::RegisterSQLExpressionService();
    qdb::RegisterSQLProcessorFactory();
    Config = std::make_unique<TConfig>(FSettings.File("larderix"));
    Config->CreateDefConfig();
  }
  ~TChildApplication() {
    Config.reset();
    qdb::FinalizeEngine();
  }
  TChildApplication(const TChildApplication&) = delete;
  TChildApplication& operator=(const TChildApplication&) = delete;

private:
  int FArgc = 1;
  char FName[10] = "app_tests";
  char* FArgv[2] = {FName, nullptr};
  QApplication FApplication{FArgc, FArgv};
  qdb::test::TempDir FSettings;
};

}  // namespace larderix::test
