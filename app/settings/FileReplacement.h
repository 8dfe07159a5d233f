#pragma once
// Rewriting a small file so that a crash or a failure at any point leaves either the
// old file or the new one, never a mixture or nothing.

#include <string>
#include <string_view>

#include "platform/os/SysResult.h"

namespace larderix {

// Writes Bytes into a new file of its own beside FileName, syncs it, gives it the old
// file's mode (a new file gets the usual mode under the process's umask), renames it
// over FileName and syncs the folder. On a failure before the rename the new file is
// removed and FileName is left as it was.
plat::TSysResult ReplaceFileContents(const std::string& FileName, std::string_view Bytes);

// The whole file; an empty text for a file that cannot be read.
std::string ReadWholeFile(const std::string& FileName);

}  // namespace larderix
