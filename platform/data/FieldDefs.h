#pragma once
// TFieldDefs: the columns a dataset offers (name, type, size, required), from which
// it makes its default fields. Names are unique without regard to case. The list
// knows whether it reflects the dataset (Updated); Update asks the dataset to read its
// definitions again when it does not.

#include <memory>
#include <string>
#include <vector>

#include "platform/data/FieldType.h"

namespace plat {

class TComponent;
class TDataSet;
class TField;

class TFieldDef {
public:
  TFieldDef(std::string Name, TFieldType DataType, int Size, bool Required, int FieldNo)
      : FName(std::move(Name)), FDataType(DataType), FSize(Size), FRequired(Required), FFieldNo(FieldNo) {}

  const std::string& Name() const { return FName; }
  TFieldType DataType() const { return FDataType; }
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  bool Required() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  // 1-based position in the list.
  int FieldNo() const { return FFieldNo; }

  // A field of the class for this type, named and sized after the definition; a type
  // without a field class raises "Field '%s' is of an unknown type".
  TField* CreateField(TComponent* Owner) const;

private:
  std::string FName;
  TFieldType FDataType;
  int FSize;
  bool FRequired;
  int FFieldNo;
};

class TFieldDefs {
public:
  explicit TFieldDefs(TDataSet* DataSet) : FDataSet(DataSet) {}

  int Count() const { return static_cast<int>(FItems.size()); }
  TFieldDef& operator[](int Index) const { return *FItems.at(static_cast<size_t>(Index)); }

  // A name already in the list raises "Duplicate field name '%s'".
  TFieldDef& Add(const std::string& Name, TFieldType DataType, int Size = 0, bool Required = false);
  void Clear() { FItems.clear(); }
  void Assign(const TFieldDefs& Source);
  int IndexOf(const std::string& Name) const;
  // "Field '%s' not found" when no definition has that name.
  TFieldDef& Find(const std::string& Name) const;

  bool Updated() const { return FUpdated; }
  void SetUpdated(bool Value) { FUpdated = Value; }
  void Update();

private:
  TDataSet* FDataSet;
  std::vector<std::unique_ptr<TFieldDef>> FItems;
  bool FUpdated = false;
};

}  // namespace plat
