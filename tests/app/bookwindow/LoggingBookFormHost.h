#pragma once
// TLoggingBookFormHost: a main window for book windows under test. It logs every call
// as one line ("StatusText: ...", "AddRecentFile: ...") and answers from what the test
// set: the save dialog's answer, the HTTP answers by address, the picture dialog's
// answer. The tests of the book window and of the windows built on it use it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPrinter>

#include "app/bookwindow/BookFormHost.h"
#include "app/dialogs/ConvertImagesForm.h"
#include "app/dialogs/SortForm.h"

namespace larderix::test {

class TLoggingBookFormHost : public TBookFormHost {
public:
  void SetStatusText(const std::string& Text) override;
  std::string ExecuteSaveDialog(const std::string& Filter, const std::string& FileName,
                                const std::string& InitialDir) override;
  void AddRecentFile(const std::string& FileName) override;
  QByteArray HttpGet(const std::string& Url, const plat::THttpWaitLimit& Limit) override;
  void OpenWebLink(const std::string& Url) override;
  void EditStyleChanged(plat::TCustomRichViewEdit& Editor) override;
  void rveStyleConversion(plat::TCustomRichViewEdit& Sender, int StyleNo, int UserData, bool AppliedToText,
                          int& NewStyleNo) override;
  QMenu* TreePopupMenu() override { return TreeMenu; }
  QMenu* ViewPopupMenu() override { return ViewMenu; }
  bool EditPictureProperties(plat::TCustomRichViewEdit& Editor) override;
  QPrinter& BookPrinter() override { return Printer; }
  std::optional<TPrintChoice> ExecutePrintDialog(int PageCount) override;
  // Made at the first use, kept for the host's life as the main window keeps them.
  TSortForm& SortDialog() override;
  TConvertImagesForm& ConvertImagesDialog() override;
  void OpenOldFormat(TBookForm& Form, const std::string& FileName) override;
  void ImportOrvenaCookBook(TBookForm& Form, const std::string& FileName) override;

  // The lines logged so far whose text starts with Prefix.
  std::vector<std::string> Calls(const std::string& Prefix = "") const;
  // The last status text; empty when none was set.
  std::string StatusText;

  std::vector<std::string> Log;
  // The save dialog's answer (empty: cancelled).
  std::string SaveDialogAnswer;
  // The HTTP answers: by address; an address without one fails. When HttpHandler is
  // set, it answers instead.
  std::map<std::string, QByteArray> HttpAnswers;
  std::function<QByteArray(const std::string& Url, const plat::THttpWaitLimit& Limit)> HttpHandler;
  bool PicturePropertiesAnswer = false;
  // The printer (a PDF file, set by the test) and the print dialog's answer (none:
  // cancelled).
  QPrinter Printer;
  std::optional<TPrintChoice> PrintDialogAnswer;
  QMenu* TreeMenu = nullptr;
  QMenu* ViewMenu = nullptr;

private:
  std::unique_ptr<TSortForm> FSortForm;
  std::unique_ptr<TConvertImagesForm> FConvertImagesForm;
};

}  // namespace larderix::test
