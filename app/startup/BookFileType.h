#pragma once
// The association of book files with the program, for the current user: a desktop
// entry that opens a file with the program, a shared-mime-info package that gives
// files of the extension their own type and icon, and that icon.

#include <string>

namespace larderix {

// The book files' type.
inline constexpr const char* kBookMimeType = "application/x-larderix-book";
// The name the desktop entry gives the program's icon.
inline constexpr const char* kProgramIconName = "larderix";

// Writes, under the user's data folder ($XDG_DATA_HOME, else ~/.local/share),
// "applications/larderix.desktop", "mime/packages/larderix.xml" and the icon under
// "icons/hicolor", each written beside and renamed over, then refreshes the MIME and
// desktop databases when their tools are installed. A program path holding a control
// character or bytes that are no UTF-8 writes nothing. Every failure is silent: the program starts all the same.
void RegisterBookFileType(const std::string& Extension, const std::string& ProgramPath);

// The Exec value that starts the program at ProgramPath with one file: the path
// quoted with " ` $ \ escaped, as a string value of a desktop entry, "%" doubled,
// then %f unquoted (a field code inside quotes has no defined meaning).
std::string DesktopExecValue(const std::string& ProgramPath);

}  // namespace larderix
