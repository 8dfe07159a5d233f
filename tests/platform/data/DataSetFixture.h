#pragma once
// A small table for the dataset tests: ID integer and NAME string(10), rows 1 "a",
// 2 "b", 3 "c" unless asked otherwise, in a dataset named T1.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/DatabaseError.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/dataset/TestDataSet.h"

namespace qdb::test {

inline void FillNames(TTestDataSet& DataSet, int Rows) {
  DataSet.SetName("T1");
  DataSet.Columns = {{"ID", plat::ftInteger}, {"NAME", plat::ftString, 10}};
  for (int i = 1; i <= Rows; ++i) DataSet.AddRow({Native<std::int32_t>(i), Text(std::string(1, char('a' + i - 1)))});
}

// The ID of the active record, 0 when there is none.
inline int ActiveId(const TTestDataSet& DataSet) { return DataSet.FieldByName("ID")->AsInteger(); }

// The IDs from the first record to the last.
inline std::vector<int> AllIds(TTestDataSet& DataSet) {
  std::vector<int> ids;
  for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) ids.push_back(ActiveId(DataSet));
  return ids;
}

inline std::string DatabaseErrorOf(const std::function<void()>& Call) { return MessageOf<plat::EDatabaseError>(Call); }

}  // namespace qdb::test
