/*
 * Keeps a process-wide list of file names behind one mutex, with scopes adding and removing their
 * own entry. Two scopes of the same name add two entries and each destructor erases one, so the
 * name counts as unplaced until the last of them ends.
 */
#include "engine/storage/file/QDBUnplacedFile.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace qdb {

namespace {

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

// One entry per living scope.
std::vector<std::string>& Registry() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

TQDBUnplacedFile::TQDBUnplacedFile(std::string FileName) : FFileName(std::move(FileName)) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  Registry().push_back(FFileName);
}

TQDBUnplacedFile::~TQDBUnplacedFile() {
  std::lock_guard<std::mutex> guard(RegistryLock());
  std::vector<std::string>& names = Registry();
  names.erase(std::find(names.begin(), names.end(), FFileName));
}

bool TQDBUnplacedFile::IsUnplaced(const std::string& FileName) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  const std::vector<std::string>& names = Registry();
  return std::find(names.begin(), names.end(), FileName) != names.end();
}

}  // namespace qdb
