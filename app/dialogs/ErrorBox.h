#pragma once
// The application's message boxes: the program's title or the caller's caption, a
// "\r" in the text shown as a line break (so is "\n\r" or "\r\n"), the buttons' texts ("OK", "Да", "Нет") set
// here. Slots that catch an error show its text in the error box, so that no
// exception crosses Qt's event loop.

#include <functional>
#include <string>

#include <QMessageBox>

class QWidget;

namespace larderix {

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
bool AskYesNo(QWidget* Parent, const std::string& Caption, const std::string& Text, QMessageBox::Icon Icon,
              bool DefaultYes);

// The error box: error icon, OK, the application title.
void ShowErrorBox(QWidget* Parent, const std::string& Text);

// Runs Handler; an exception it raises is shown in the error box and goes no further.
void CatchAtEdge(QWidget* Parent, const std::function<void()>& Handler);

}  // namespace larderix
