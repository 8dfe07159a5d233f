#pragma once
// TQDBAdvIndexDef: an index as the engine declares it: ";"-separated lists (a "," is
// accepted too) of its columns, of those that sort descending and of those compared
// without regard to case, the leading characters or bytes of each column that enter
// the key, the framework's options (primary, unique, descending, case-insensitive)
// and whether the index is temporary.

#include <string>

#include "platform/data/IndexDefs.h"

namespace qdb {

class TQDBAdvIndexDef {
public:
  void Assign(const TQDBAdvIndexDef& Source) { *this = Source; }

  std::string Name;
  std::string Fields;
  std::string DescFields;
  std::string CaseInsFields;
  plat::TIndexOptions Options = 0;
  std::string MaxIndexedSizes;
  bool Temporary = false;
};

}  // namespace qdb
