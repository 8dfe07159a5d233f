#pragma once
// TQDBWideStringCells: the wide-string cells of calculated wide-string fields. A
// record buffer keeps a pointer to its cell instead of the characters; the cells live
// in the process list CalcFieldWideStrings, made at engine start and freed, cells and
// all, at engine end.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qdb {

class TQDBWideStringCells {
public:
  // A new empty cell, owned by the list; its address stays the same while it lives.
  std::u16string& NewCell();
  int Count();
  // Frees every cell, first to last.
  void FreeAll();

private:
  std::mutex FLock;
  std::vector<std::unique_ptr<std::u16string>> FCells;
};

// The process's cells while the engine is initialized; 20007 "Database Engine is not
// initialized" otherwise.
TQDBWideStringCells& CalcFieldWideStrings();
// Makes Cells the process's (nullptr: none).
void SetCalcFieldWideStrings(TQDBWideStringCells* Cells);

}  // namespace qdb
