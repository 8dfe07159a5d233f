#pragma once
// TQDBExtractedNodes: takes the nodes that the chosen start and end conditions serve
// out of their filter expressions for a scope and gives them back however it ends.

#include <cstdint>

#include "engine/storage/search/QDBScanSearchConditionArray.h"

namespace qdb {

class TQDBExtractedNodes {
public:
  TQDBExtractedNodes(TQDBScanSearchConditionArray& List, std::int32_t Start, std::int32_t End)
      : FList(List), FStart(Start), FEnd(End) {
    FList.ExtractChosenConditionsFromExpressions(FStart, FEnd);
  }
  TQDBExtractedNodes(const TQDBExtractedNodes&) = delete;
  TQDBExtractedNodes& operator=(const TQDBExtractedNodes&) = delete;
  ~TQDBExtractedNodes() { FList.ReturnExtractedConditionsToExpressions(FStart, FEnd); }

private:
  TQDBScanSearchConditionArray& FList;
  std::int32_t FStart;
  std::int32_t FEnd;
};

}  // namespace qdb
