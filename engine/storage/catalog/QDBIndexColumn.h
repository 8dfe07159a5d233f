#pragma once
// TQDBIndexColumn: one column of an index: the field it orders by, its direction and
// case handling, and how many bytes of its value the B-tree's short keys keep.

#include <cstdint>
#include <string>

namespace qdb {

class TQDBIndexColumn {
public:
  std::string FieldName;
  bool Descending = false;
  bool CaseInsensitive = false;
  std::int32_t MaxIndexedSize = 0;
};

}  // namespace qdb
