#pragma once
// What the processor needs of a query dataset: its database, session and InMemory.
// While a text runs, the query holds its database by the flag kRunFlag.

#include "engine/components/datasets/QDBDataSet.h"

namespace qdb::test {

class TQueryDouble : public TQDBDataSet {
public:
  static constexpr int kRunFlag = 2;
  bool IsQuery() const override { return true; }
};

}  // namespace qdb::test
