#pragma once
// TFields: a dataset's fields in order. The list does not own them.

#include <string>
#include <vector>

namespace plat {

class TDataSet;
class TField;

class TFields {
public:
  explicit TFields(TDataSet* DataSet) : FDataSet(DataSet) {}

  int Count() const { return static_cast<int>(FList.size()); }
  TField* operator[](int Index) const { return FList.at(static_cast<size_t>(Index)); }
  int IndexOf(const TField* Field) const;
  // The field of that name without regard to case, or nullptr.
  TField* FindField(const std::string& FieldName) const;
  // As FindField; none raises "Field '%s' not found" about the dataset.
  TField* FieldByName(const std::string& FieldName) const;

  void Add(TField* Field) { FList.push_back(Field); }
  void Remove(TField* Field);

private:
  TDataSet* FDataSet;
  std::vector<TField*> FList;
};

}  // namespace plat
