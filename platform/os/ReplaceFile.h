#pragma once
// Writing whole files safely. A file is replaced by writing the new content beside it,
// syncing it and renaming it over the old one: a reader that has the old file open
// keeps its content, a failure leaves the old file as it was, and no half-written
// file is ever seen under the target's name.

#include <cstdint>
#include <span>
#include <string>

#include "platform/os/SysResult.h"

namespace plat {

// Writes Bytes as the new content of FileName (made when missing), keeping the
// permission bits of the file it replaces. On failure the file beside it is removed
// and FileName is untouched.
TSysResult ReplaceFile(const std::string& FileName, std::span<const std::uint8_t> Bytes);

// Puts the finished file WrittenFile (written beside Target, normally Target + ".tmp")
// in Target's place: syncs it, renames it over Target in one step and syncs the
// folder. Target is never removed first: until the rename it keeps its old content,
// after it the new one. On failure WrittenFile stays for the caller to remove.
TSysResult ReplaceFile(const std::string& WrittenFile, const std::string& Target);

// Makes FileName with Bytes as its content and syncs it; EEXIST when a file of that
// name exists already (it is never overwritten). On failure nothing is left behind.
TSysResult WriteNewFile(const std::string& FileName, std::span<const std::uint8_t> Bytes);

}  // namespace plat
