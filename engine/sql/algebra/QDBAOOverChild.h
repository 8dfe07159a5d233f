#pragma once
// TQDBAOOverChild: an operator whose rows are its child's rows (the computed select
// list and TOP). It starts with the child's visible result columns, named by their
// display names.

#include <memory>

#include "engine/sql/operators/QDBAO.h"

namespace qdb {

class TQDBAOOverChild : public TQDBAO {
public:
  void InternalFirst() override { FLeftAO->First(); }
  void InternalNext() override { FLeftAO->Next(); }
  bool InternalGetEof() override { return FLeftAO->GetEof(); }
  std::int64_t InternalGetRecordCount() override { return FLeftAO->GetRecordCount(); }

protected:
  explicit TQDBAOOverChild(std::unique_ptr<TQDBAO> Child) {
    InitOperator(std::move(Child), nullptr, "", "");
    FIsMaterialized = false;
    TakeOverChildColumns();
  }
};

}  // namespace qdb
