#pragma once
// Temporary files: made in the temporary folder with mkstemp and unlinked at once, so
// that only the handle reaches the file and nothing of it is left behind, not even
// after the process is killed.

#include <string>

#include "platform/os/FileHandle.h"
#include "platform/os/SysResult.h"

namespace plat {

struct TTemporaryFile {
  TFileHandle Handle;
  // The name the file had before it was unlinked; nothing can open it by this name.
  std::string FileName;
};

// TMPDIR when it is set and not empty, else "/tmp"; without a trailing '/'.
std::string TemporaryFolder();

// Makes a new, empty read-write file named "QDB" and six unique characters in the
// temporary folder, and unlinks it. On failure File.Handle is closed and
// File.FileName holds the pattern of the name ("/tmp/QDBXXXXXX"), or the name of a
// file that could not be unlinked.
TSysResult CreateTemporaryFile(TTemporaryFile& File);

}  // namespace plat
