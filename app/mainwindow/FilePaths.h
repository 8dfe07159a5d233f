#pragma once
// Paths as they enter the program (command line, hand-over, dialogs, the recent list):
// made absolute at once, since a relative path read later, in another working folder
// or another process, would name another file.

#include <string>

namespace larderix {

// Path against the current folder when relative, without "." parts and repeated
// separators. ".." parts stay: through a link they need not lead back where they came
// from. An empty path stays empty.
std::string AbsoluteFilePath(const std::string& Path);

// Whether Path names a regular file (after following links); a folder is no file.
bool IsExistingFile(const std::string& Path);

}  // namespace larderix
