#pragma once
// What the benchmarks of a book window share: the offscreen application, the engine
// with the SQL layer and default settings, and a main window that answers nothing.

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QPrinter>

#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/BookFormHost.h"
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

class TQuietHost : public TBookFormHost {
public:
  void SetStatusText(const std::string&) override {}
  std::string ExecuteSaveDialog(const std::string&, const std::string&, const std::string&) override { return {}; }
  void AddRecentFile(const std::string&) override {}
  QByteArray HttpGet(const std::string&) override { return {}; }
  void OpenWebLink(const std::string&) override {}
  void EditStyleChanged(plat::TCustomRichViewEdit&) override {}
  void rveStyleConversion(plat::TCustomRichViewEdit&, int StyleNo, int, bool, int& NewStyleNo) override {
    NewStyleNo = StyleNo;
  }
  QMenu* TreePopupMenu() override { return nullptr; }
  QMenu* ViewPopupMenu() override { return nullptr; }
  bool EditPictureProperties(plat::TCustomRichViewEdit&) override { return false; }
  QPrinter& BookPrinter() override { return Printer; }
  std::optional<TPrintChoice> ExecutePrintDialog(int) override { return std::nullopt; }
  void OpenOldFormat(TBookForm&, const std::string&) override {}
  void ImportOrvenaCookBook(TBookForm&, const std::string&) override {}
  QPrinter Printer;
};

}  // namespace larderix::bench
