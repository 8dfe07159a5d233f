// The dialogs under test need one QApplication for the whole run (on the offscreen
// platform that AppTestEnvironment.cpp chose).

#include <memory>

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
public:
  void SetUp() override { FApplication = std::make_unique<QApplication>(FArgc, FArgv); }
  void TearDown() override { FApplication.reset(); }

private:
  int FArgc = 1;
  char FName[16] = "app_tests";
  char* FArgv[2] = {FName, nullptr};
  std::unique_ptr<QApplication> FApplication;
};

[[maybe_unused]] ::testing::Environment* const Registered =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
