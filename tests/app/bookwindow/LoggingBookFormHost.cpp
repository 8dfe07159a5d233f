/*
 * Plays the main window for a book window under test. A request is written to Log first and then
 * answered from fields the test has filled, so the line is there even when HttpGet throws. The two
 * dialog getters log nothing and hand out real dialogs. Tests read the record back through Calls,
 * which picks lines by their beginning.
 */
#include "tests/app/bookwindow/LoggingBookFormHost.h"

#include "platform/net/HttpClient.h"
#include "platform/richtext/RichViewEdit.h"

namespace larderix::test {

// An empty text is logged too, so a test can see the status line being cleared.
void TLoggingBookFormHost::SetStatusText(const std::string& Text) {
  StatusText = Text;
  Log.push_back("StatusText: " + Text);
}

std::string TLoggingBookFormHost::ExecuteSaveDialog(const std::string& Filter, const std::string& FileName,
                                                    const std::string& InitialDir) {
  Log.push_back("SaveDialog: " + Filter + " | " + FileName + " | " + InitialDir);
  return SaveDialogAnswer;
}

void TLoggingBookFormHost::AddRecentFile(const std::string& FileName) { Log.push_back("AddRecentFile: " + FileName); }

// HttpHandler, when set, wins over the map. The map is searched by the exact address, so another
// letter case counts as an address without an answer and throws EHttpError.
QByteArray TLoggingBookFormHost::HttpGet(const std::string& Url, const plat::THttpWaitLimit& Limit) {
  Log.push_back("HttpGet: " + Url);
  if (HttpHandler) return HttpHandler(Url, Limit);
  const auto answer = HttpAnswers.find(Url);
  if (answer == HttpAnswers.end()) throw plat::EHttpError("No answer for " + Url);
  return answer->second;
}

void TLoggingBookFormHost::OpenWebLink(const std::string& Url) { Log.push_back("OpenWebLink: " + Url); }

void TLoggingBookFormHost::EditStyleChanged(plat::TCustomRichViewEdit& Editor) {
  Log.push_back("EditStyleChanged: " + Editor.objectName().toStdString());
}

// Hands the requested style back unchanged. With StyleNo 2 and UserData 5 on existing text, the
// line ends in "2 5 text".
void TLoggingBookFormHost::rveStyleConversion(plat::TCustomRichViewEdit& Sender, int StyleNo, int UserData,
                                              bool AppliedToText, int& NewStyleNo) {
  Log.push_back("StyleConversion: " + Sender.objectName().toStdString() + " " + std::to_string(StyleNo) + " " +
                std::to_string(UserData) + (AppliedToText ? " text" : " typing"));
  NewStyleNo = StyleNo;
}

bool TLoggingBookFormHost::EditPictureProperties(plat::TCustomRichViewEdit& Editor) {
  Log.push_back("PictureProperties: " + Editor.objectName().toStdString());
  return PicturePropertiesAnswer;
}

std::optional<TPrintChoice> TLoggingBookFormHost::ExecutePrintDialog(int PageCount) {
  Log.push_back("PrintDialog: " + std::to_string(PageCount));
  return PrintDialogAnswer;
}

// Later calls return the same object, so a test can set the dialog up before the book window asks
// for it, and its state carries over from one showing to the next.
TSortForm& TLoggingBookFormHost::SortDialog() {
  if (!FSortForm) FSortForm = std::make_unique<TSortForm>();
  return *FSortForm;
}

TConvertImagesForm& TLoggingBookFormHost::ConvertImagesDialog() {
  if (!FConvertImagesForm) FConvertImagesForm = std::make_unique<TConvertImagesForm>();
  return *FConvertImagesForm;
}

// Only the name is recorded: no file is opened and the form is left untouched.
void TLoggingBookFormHost::OpenOldFormat(TBookForm&, const std::string& FileName) {
  Log.push_back("OpenOldFormat: " + FileName);
}

void TLoggingBookFormHost::ImportOrvenaCookBook(TBookForm&, const std::string& FileName) {
  Log.push_back("ImportOrvenaCookBook: " + FileName);
}

// Lines come back whole, prefix included, in the order they were logged. An empty prefix matches
// every line, and a line shorter than the prefix never matches.
std::vector<std::string> TLoggingBookFormHost::Calls(const std::string& Prefix) const {
  std::vector<std::string> calls;
  for (const std::string& line : Log)
    if (line.compare(0, Prefix.size(), Prefix) == 0) calls.push_back(line);
  return calls;
}

}  // namespace larderix::test
