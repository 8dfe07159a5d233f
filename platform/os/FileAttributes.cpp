/*
 * Opens the file for reading and judges the mode bits of that descriptor; a failed open returns
 * its error with ReadOnly false.
 */
#include "platform/os/FileAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/os/FileSystemCalls.h"

namespace plat {

TSysResult IsMarkedReadOnly(const std::string& FileName, bool& ReadOnly) {
  ReadOnly = false;
  TFileSystemCalls& calls = FileSystemCalls();
  const int descriptor = calls.Open(FileName.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (descriptor < 0) return TSysResult(errno);
  struct stat st;
  const TSysResult stated(calls.FStat(descriptor, &st) == 0 ? 0 : errno);
  (void)calls.Close(descriptor);
  // Mode 0444 gives true; 0464 gives false for its group write bit.
  if (stated.Ok()) ReadOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  return stated;
}

}  // namespace plat
