#pragma once
// The fixture of the book window's tests: the engine started for each test, a private
// folder, the logging main window, and the settings object the window reads.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/settings/Config.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "tests/app/bookwindow/LoggingBookFormHost.h"
#include "tests/support/TempDir.h"

namespace larderix::test {

class BookWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    qdb::InitializeEngine();
    Config = std::make_unique<TConfig>(ProgramFolder.File("larderix"));
    Config->CreateDefConfig();
  }
  void TearDown() override {
    Config.reset();
    qdb::FinalizeEngine();
  }

  qdb::test::TempDir ProgramFolder;
  qdb::test::TempDir Dir;
  TLoggingBookFormHost Host;
};

}  // namespace larderix::test
