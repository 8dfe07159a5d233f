#pragma once
// TQDBUnplacedFile: while it lives, the database file of its name is one being written
// whole beside the file it is to replace. Nobody sees it before it takes that place,
// and whoever puts it there syncs it once, whole, before the rename (ReplaceFile). Its
// commits therefore skip their syncs: the marks are still written, so that a commit cut
// off by a crash is still seen as such, and a power cut can only spoil a file that
// never took anyone's place. Its writers may also hold their changes back in large
// batches rather than committing record by record.

#include <string>

namespace qdb {

class TQDBUnplacedFile {
public:
  explicit TQDBUnplacedFile(std::string FileName);
  ~TQDBUnplacedFile();
  TQDBUnplacedFile(const TQDBUnplacedFile&) = delete;
  TQDBUnplacedFile& operator=(const TQDBUnplacedFile&) = delete;

  // Whether a living scope names FileName (the same spelling).
  static bool IsUnplaced(const std::string& FileName);

private:
  std::string FFileName;
};

}  // namespace qdb
