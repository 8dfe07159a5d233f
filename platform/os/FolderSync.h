#pragma once
// Bringing a folder's entries to the disk. A file's own sync brings its bytes there,
// not its name: after a power cut a new file whose folder was not synced may be gone
// although its bytes were written.

#include <string>

#include "platform/os/SysResult.h"

namespace plat {

// Syncs the folder that holds FileName (the current folder for a name without one).
TSysResult SyncFolderOf(const std::string& FileName);

}  // namespace plat
