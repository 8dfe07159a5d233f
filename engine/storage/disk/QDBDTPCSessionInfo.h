#pragma once
// TQDBDTPCSessionInfo: one session's table information, one entry per table it touched
// (kept while the file is open), and the tables it is working with now, innermost last.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/disk/QDBDTPCTableInfo.h"

namespace qdb {

class TQDBDTPCSessionInfo {
public:
  // Found, or appended when first asked for.
  TQDBDTPCTableInfo& GetTableInfo(std::int32_t TableID);
  void BeginWorkWithTable(std::int32_t TableID);
  // Removes the first occurrence of the table.
  void EndWorkWithTable(std::int32_t TableID);
  // False without a work table; else, with the innermost work table's ID and
  // TableState (and its generation when asked for), whether the session holds ltS or
  // ltRW on it and has loaded its state.
  bool GetWorkTableState(std::int32_t& WorkTableID, std::int32_t& WorkTableState,
                         std::uint64_t* WorkTableStateGeneration = nullptr);

private:
  std::vector<std::unique_ptr<TQDBDTPCTableInfo>> FTableInfo;
  std::vector<std::int32_t> FWorkTableIDs;
};

}  // namespace qdb
