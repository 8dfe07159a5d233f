#pragma once
// A main window for book windows in benchmarks: it answers every call of the window
// as a user who cancels would, and prints into a printer nobody looks at.

#include <QPrinter>

#include <optional>
#include <string>

#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/BookFormHost.h"

namespace larderix::bench {

class TQuietBookFormHost : public TBookFormHost {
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
