#pragma once
// The application's message boxes: the program's title or the caller's caption, a
// "\r" in the text shown as a line break (so is "\n\r" or "\r\n"), the buttons' texts ("OK", "Да", "Нет") set
// here. A box may carry a detail below its text: the engine's own message, under the
// program's sentence that says what happened. Slots that catch an error show its text
// in the error box, so that no exception crosses Qt's event loop.

#include <functional>
#include <string>

#include <QMessageBox>

#include "platform/rtl/Exception.h"

class QWidget;

namespace larderix {

// An error told in the program's words, with the message it comes from (the engine's)
// as its detail.
class EExplainedError : public plat::Exception {
public:
  EExplainedError(std::string Text, std::string Detail) : plat::Exception(std::move(Text)), FDetail(std::move(Detail)) {}
  const std::string& Detail() const { return FDetail; }

private:
  std::string FDetail;
};

extern const char* const ApplicationTitle;

// Text as shown on screen: a line feed and a carriage return, together in either order
// or alone, make one line break.
QString DisplayLines(const std::string& Text);

// Makes Box wide enough that a window manager shows its whole caption in the title
// bar, beside the bar's own buttons; a box of a short text would cut it.
void KeepCaptionWhole(QMessageBox& Box);

// A box with an OK button.
void ShowMessageBox(QWidget* Parent, const std::string& Caption, const std::string& Text, QMessageBox::Icon Icon);
// A question answered "Да" (true) or "Нет"; DefaultYes chooses the default button.
// Detail, when not empty, stands below the text in a line of its own.
bool AskYesNo(QWidget* Parent, const std::string& Caption, const std::string& Text, QMessageBox::Icon Icon,
              bool DefaultYes, const std::string& Detail = {});

// The error box: error icon, OK, the application title; Detail as for AskYesNo.
void ShowErrorBox(QWidget* Parent, const std::string& Text, const std::string& Detail = {});
// The error box for Error: an EExplainedError's text and detail, any other's text.
void ShowErrorBox(QWidget* Parent, const std::exception& Error);

// Runs Handler; an exception it raises is shown in the error box and goes no further.
void CatchAtEdge(QWidget* Parent, const std::function<void()>& Handler);

}  // namespace larderix
