#pragma once
// TBookFormHost: what a book window asks of the main window that holds it. The book
// window knows the main window only through this interface, so that it can be built,
// shown and tested without one.

#include <optional>
#include <string>

#include <QByteArray>

#include "platform/net/HttpClient.h"

class QMenu;
class QPrinter;

namespace plat {
class TCustomRichViewEdit;
}

namespace larderix {

class TBookForm;
class TConvertImagesForm;
class TSortForm;

// What the print dialog was confirmed with: every page, a range of pages (from 1), or
// the selection; the copies and whether they are collated.
struct TPrintChoice {
  enum TRange { prAllPages, prPageNums, prSelection };
  TRange Range = prAllPages;
  int FromPage = 1;
  int ToPage = 1;
  int Copies = 1;
  bool Collate = false;
};

class TBookFormHost {
public:
  virtual ~TBookFormHost() = default;

  // The main window's status line.
  virtual void SetStatusText(const std::string& Text) = 0;
  // The save dialog with Filter ("text|patterns|..."), FileName suggested and
  // InitialDir as its folder (empty: the dialog's own); the chosen path, or empty
  // when cancelled.
  virtual std::string ExecuteSaveDialog(const std::string& Filter, const std::string& FileName,
                                        const std::string& InitialDir) = 0;
  // Enters a closed book into the recent-files list.
  virtual void AddRecentFile(const std::string& FileName) = 0;
  // The body of an HTTP or HTTPS GET through the main window's client, waiting no
  // longer than Limit says; raises on any failure (plat::EHttpError).
  virtual QByteArray HttpGet(const std::string& Url, const plat::THttpWaitLimit& Limit) = 0;
  // Opens a web address with the desktop's browser.
  virtual void OpenWebLink(const std::string& Url) = 0;

  // The editors' current text or paragraph style changed, or an editor got the focus.
  virtual void EditStyleChanged(plat::TCustomRichViewEdit& Editor) = 0;
  // The style conversion an editor asks for while a font command of the main window
  // applies to it.
  virtual void rveStyleConversion(plat::TCustomRichViewEdit& Sender, int StyleNo, int UserData,
                                  bool AppliedToText, int& NewStyleNo) = 0;

  // The main window's popup menus of the tree and of the composed view; may be null.
  virtual QMenu* TreePopupMenu() = 0;
  virtual QMenu* ViewPopupMenu() = 0;

  // The picture properties dialog over the picture at Editor's caret: true when the
  // dialog read the picture, was confirmed and wrote its values back.
  virtual bool EditPictureProperties(plat::TCustomRichViewEdit& Editor) = 0;

  // The printer the book windows format for and print on.
  virtual QPrinter& BookPrinter() = 0;
  // The print dialog over pages 1 to PageCount, all of them chosen; nothing when
  // cancelled.
  virtual std::optional<TPrintChoice> ExecutePrintDialog(int PageCount) = 0;

  // The sort and the picture compression dialogs, made once so that each shows the
  // user's last choice again.
  virtual TSortForm& SortDialog() = 0;
  virtual TConvertImagesForm& ConvertImagesDialog() = 0;

  // A file of the old format ("ZORBEKA"), to be converted into a new book through Form.
  virtual void OpenOldFormat(TBookForm& Form, const std::string& FileName) = 0;
  // An Orvena CookBook file (".xtq").
  virtual void ImportOrvenaCookBook(TBookForm& Form, const std::string& FileName) = 0;
};

}  // namespace larderix
