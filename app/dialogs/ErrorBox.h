#pragma once
// The application's error box: the program's title as caption, a "\r" in the text
// shown as a line break. Slots that catch an error show its text here, so that no
// exception crosses Qt's event loop.

#include <string>

class QWidget;

namespace larderix {

extern const char* const ApplicationTitle;

void ShowErrorBox(QWidget* Parent, const std::string& Text);

}  // namespace larderix
