#pragma once
// The widgets under test need one QApplication for the whole run. It starts on the
// offscreen platform unless the environment names another (to look at them under X).
// Header only, for the test programs that link Qt; each registers it once:
//   QDB_QT_APPLICATION_ENVIRONMENT("richtext_tests");

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QApplication>
#include <gtest/gtest.h>

namespace qdb::test {

class QtApplicationEnvironment : public ::testing::Environment {
public:
  explicit QtApplicationEnvironment(const char* ProgramName) {
    std::strncpy(FName, ProgramName, sizeof(FName) - 1);
  }
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    FApplication = std::make_unique<QApplication>(FArgc, FArgv);
  }
  void TearDown() override { FApplication.reset(); }

private:
  int FArgc = 1;
  char FName[32] = {};
  char* FArgv[2] = {FName, nullptr};
  std::unique_ptr<QApplication> FApplication;
};

}  // namespace qdb::test

#define QDB_QT_APPLICATION_ENVIRONMENT(name)                               \
  [[maybe_unused]] static ::testing::Environment* const QdbQtApplication = \
      ::testing::AddGlobalTestEnvironment(new ::qdb::test::QtApplicationEnvironment(name))
