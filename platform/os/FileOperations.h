#pragma once
// Whole-file operations the database's copy, compaction and rename work needs, each
// through the replaceable system-call table so that tests can fail or count them.

#include <cstdint>
#include <string>

#include "platform/os/SysResult.h"

namespace plat {

// Renames OldPath to NewPath, never replacing a file of that name: EEXIST when one is
// there. Where the file system refuses the no-replace flag, the name is made with a
// hard link (which refuses an existing name as well) and the old name removed.
TSysResult RenameNoReplace(const std::string& OldPath, const std::string& NewPath);

// Whether two paths name one file (device and inode: another spelling, a link, a
// path through ".."). False when either is missing; Result carries a failure other
// than a missing file.
TSysResult SameFile(const std::string& First, const std::string& Second, bool& Same);

// The bytes the caller may still write in the folder that holds FileName.
TSysResult FreeBytesInFolderOf(const std::string& FileName, std::int64_t& FreeBytes);

// Copies Source byte for byte into Target, a new file (EEXIST when it exists), with
// Source's permission bits, synced along with its folder. On failure Target is gone.
TSysResult CopyFileBytes(const std::string& Source, const std::string& Target);

}  // namespace plat
