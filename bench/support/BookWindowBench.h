#pragma once
// What the benchmarks of a book window share: the offscreen application, and the
// engine with the SQL layer and default settings. Their main window that answers
// nothing is bench/support/QuietBookFormHost.h.

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>

#include "app/settings/Config.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/sql/expressions/QDBSQLExpressionService.h"
#include "engine/sql/statements/QDBSQLProcessor.h"

namespace larderix::bench {

inline QApplication& BenchApplication() {
  static int argc = 1;
  static char name[] = "book_bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication application(argc, argv);
  return application;
}

// The application, the engine and the settings (defaults, kept in ConfigFolder of the
// temporary folder), once per process.
inline void StartBookEngine(const std::string& ConfigFolder) {
  static const bool started = [&] {
    BenchApplication();
    qdb::InitializeEngine();
    qdb::RegisterSQLExpressionService();
    qdb::RegisterSQLProcessorFactory();
    Config = std::make_unique<TConfig>((std::filesystem::temp_directory_path() / ConfigFolder / "larderix").string());
    Config->CreateDefConfig();
    return true;
  }();
  (void)started;
}

}  // namespace larderix::bench
