#pragma once
// A main window for the book window's benchmarks that shows nothing: the save dialog
// answered with SaveAnswer (empty: cancelled), every question as a user who cancels
// would, printing into a printer nobody looks at, and the moment the status line said
// the book is loaded.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <QPrinter>

#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/BookFormHost.h"
#include "app/dialogs/ConvertImagesForm.h"
#include "app/dialogs/SortForm.h"

namespace larderix::bench {

class TQuietBookFormHost : public TBookFormHost {
public:
  void SetStatusText(const std::string& Text) override {
    if (Text.rfind("Файл загружен", 0) == 0) Loaded = std::chrono::steady_clock::now();
  }
  std::string ExecuteSaveDialog(const std::string&, const std::string&, const std::string&) override {
    return SaveAnswer;
  }
  void AddRecentFile(const std::string&) override {}
  QByteArray HttpGet(const std::string&, const plat::THttpWaitLimit&) override { return {}; }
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
  // The dialogs live as long as the host, as the main window keeps them.
  TSortForm& SortDialog() override {
    if (!FSortForm) FSortForm = std::make_unique<TSortForm>();
    return *FSortForm;
  }
  TConvertImagesForm& ConvertImagesDialog() override {
    if (!FConvertImagesForm) FConvertImagesForm = std::make_unique<TConvertImagesForm>();
    return *FConvertImagesForm;
  }
  void OpenOldFormat(TBookForm& Form, const std::string& FileName) override { Form.OpenOldFormat(FileName); }
  void ImportOrvenaCookBook(TBookForm&, const std::string&) override {}

  std::string SaveAnswer;
  std::chrono::steady_clock::time_point Loaded;
  QPrinter Printer;

private:
  std::unique_ptr<TSortForm> FSortForm;
  std::unique_ptr<TConvertImagesForm> FConvertImagesForm;
};

}  // namespace larderix::bench
