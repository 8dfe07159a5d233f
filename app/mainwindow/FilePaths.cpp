/*
 * Normalises paths by their text alone and tests for regular files, without throwing on file
 * system errors.
 */
#include "app/mainwindow/FilePaths.h"

#include <sys/stat.h>

#include <filesystem>

namespace larderix {

std::string AbsoluteFilePath(const std::string& Path) {
  if (Path.empty()) return Path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(Path, error);
  if (error) return Path;
  std::string result;
  // For example "/a/./b//c/" becomes "/a/b/c"; the root has no parts and is restored as "/" below.
  for (const std::filesystem::path& part : absolute.relative_path()) {
    if (part.empty() || part == ".") continue;
    result += "/" + part.string();
  }
  return result.empty() ? "/" : result;
}

bool IsExistingFile(const std::string& Path) {
  struct stat info {};
  return stat(Path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace larderix
