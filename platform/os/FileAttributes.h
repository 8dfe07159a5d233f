#pragma once
// The attributes of a file that the engine asks about by name.

#include <string>

#include "platform/os/SysResult.h"

namespace plat {

// Whether the file is marked read-only: no one, its owner included, has the right to
// write it. This is the file's mark, not whether this process may write it (a process
// of the superuser may write a file marked read-only). ENOENT when there is no file.
TSysResult IsMarkedReadOnly(const std::string& FileName, bool& ReadOnly);

}  // namespace plat
