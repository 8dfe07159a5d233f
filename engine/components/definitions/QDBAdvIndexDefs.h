#pragma once
// TQDBAdvIndexDefs: the engine index definitions of a dataset (or of none), each
// owned by the list.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/components/definitions/QDBAdvIndexDef.h"

namespace plat {
class TDataSet;
}

namespace qdb {

class TQDBAdvIndexDefs {
public:
  explicit TQDBAdvIndexDefs(plat::TDataSet* DataSet = nullptr) : FDataset(DataSet) {}

  std::int32_t Count() const { return static_cast<std::int32_t>(FDefsList.size()); }
  TQDBAdvIndexDef& GetIndexDef(std::int32_t Index) const { return *FDefsList.at(static_cast<size_t>(Index)); }

  // Copies of Source's definitions replace these; SkipTemporaryIndexes leaves out the
  // temporary ones and those whose upper-cased name contains "TEMPORARY".
  void Assign(const TQDBAdvIndexDefs& Source, bool SkipTemporaryIndexes);
  TQDBAdvIndexDef& AddIndexDef();
  TQDBAdvIndexDef& Add(std::string_view Name, std::string_view Fields, plat::TIndexOptions Options,
                       bool Temporary = false, std::string_view DescFields = {},
                       std::string_view CaseInsFields = {}, std::string_view MaxIndexedSizes = {});
  // The first of that name by the locale's case-insensitive comparison; none raises
  // 20190 "Index '%s' not found".
  void DeleteIndexDef(std::string_view IndexName);
  // The same comparison; nullptr when none.
  TQDBAdvIndexDef* Find(std::string_view Name) const;
  void Clear() { FDefsList.clear(); }
  // Asks the bound dataset to read its index definitions again.
  void Update();

private:
  std::vector<std::unique_ptr<TQDBAdvIndexDef>> FDefsList;
  plat::TDataSet* FDataset;
};

}  // namespace qdb
