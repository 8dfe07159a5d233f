#pragma once
// TIndexDefs: the indexes a dataset offers, each a name, a ";"-separated field list,
// the fields among them that sort descending or without regard to case, and options.
// Names and field lists compare without regard to case. Update asks the dataset to
// read its indexes (UpdateIndexDefs) when the list is not Updated; the dataset marks
// the list Updated once it has read them.

#include <memory>
#include <string>
#include <vector>

namespace plat {

class TDataSet;

using TIndexOptions = unsigned;
constexpr TIndexOptions ixPrimary = 1;
constexpr TIndexOptions ixUnique = 2;
constexpr TIndexOptions ixDescending = 4;
constexpr TIndexOptions ixCaseInsensitive = 8;

struct TIndexDef {
  std::string Name;
  std::string Fields;
  TIndexOptions Options = 0;
  std::string DescFields;
  std::string CaseInsFields;
};

class TIndexDefs {
public:
  explicit TIndexDefs(TDataSet* DataSet) : FDataSet(DataSet) {}

  int Count() const { return static_cast<int>(FItems.size()); }
  TIndexDef& operator[](int Index) const { return *FItems.at(static_cast<size_t>(Index)); }

  TIndexDef& Add(const std::string& Name, const std::string& Fields, TIndexOptions Options = 0);
  void Clear() { FItems.clear(); }
  void Assign(const TIndexDefs& Source);
  int IndexOf(const std::string& Name) const;
  // "Index '%s' not found" when no index has that name.
  TIndexDef& Find(const std::string& Name) const;
  // After Update: the index over exactly Fields, else the first whose leading fields
  // are Fields; none raises "No index for fields '%s'" about the dataset.
  TIndexDef& FindIndexForFields(const std::string& Fields);

  bool Updated() const { return FUpdated; }
  void SetUpdated(bool Value) { FUpdated = Value; }
  void Update();

private:
  TIndexDef* GetIndexForFields(const std::string& Fields) const;

  TDataSet* FDataSet;
  std::vector<std::unique_ptr<TIndexDef>> FItems;
  bool FUpdated = false;
};

}  // namespace plat
