#pragma once
// TParam and TParams: the named parameters of a query. A parameter holds a variant
// value with a field type; Bound tells that a value was given to it. ParseSQL finds
// the parameters written in an SQL text the way the engine's tokenizer binds them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/FieldType.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

namespace plat {

class TComponent;
class TField;

class TParam {
public:
  explicit TParam(std::string Name, TFieldType DataType = ftUnknown) : FName(std::move(Name)), FDataType(DataType) {}

  const std::string& Name() const { return FName; }
  void SetName(std::string Value) { FName = std::move(Value); }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  bool Bound() const { return FBound; }
  void SetBound(bool Value) { FBound = Value; }

  const TVariant& Value() const { return FValue; }
  // Binds the parameter.
  void SetValue(const TVariant& Value);
  bool IsNull() const { return FValue.IsNull() || FValue.IsEmpty(); }
  // A null value; the parameter stays bound.
  void Clear() { FValue = TVariant::Null(); }

  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime Value);  // ftDateTime
  // A byte-array value as it is; text as its bytes.
  std::vector<std::uint8_t> AsBytes() const;
  void SetAsBlob(std::vector<std::uint8_t> Value);  // ftBlob
  std::string AsString() const;
  void SetAsString(std::string Value);  // ftString
  std::u16string AsWideString() const;
  void SetAsWideString(std::u16string Value);  // ftWideString

  // Takes the field's name, type and value, and is bound.
  void AssignField(const TField* Field);

private:
  void Bind(TFieldType DataType, TVariant Value);

  std::string FName;
  TFieldType FDataType;
  TVariant FValue;
  bool FBound = false;
};

class TParams {
public:
  // Owner names the component in "Parameter '%s' not found".
  explicit TParams(const TComponent* Owner = nullptr) : FOwner(Owner) {}
  TParams(const TParams&) = delete;
  TParams& operator=(const TParams&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  TParam& operator[](int Index) const { return *FItems.at(static_cast<size_t>(Index)); }
  TParam& Add(const std::string& Name, TFieldType DataType = ftUnknown);
  void Clear() { FItems.clear(); }
  // A copy of Source's parameters in place of its own.
  void Assign(const TParams& Source);
  // Each parameter takes type, value and binding of Source's parameter of its name.
  void AssignValues(const TParams& Source);
  // Names compare without regard to case.
  TParam* FindParam(const std::string& Name) const;
  TParam& ParamByName(const std::string& Name) const;

  // The parameter references of SQL ("?" by position is not one), as the engine's
  // tokenizer reads them: a colon outside quoted, bracketed and commented text, followed
  // by a name (up to where the tokenizer ends a word; a comment ends it too) or by a
  // name in single or double quotes or in brackets. DoCreate adds a parameter for each
  // name not yet in the list. The text comes back with every reference replaced by "?".
  std::string ParseSQL(const std::string& SQL, bool DoCreate);

private:
  const TComponent* FOwner;
  std::vector<std::unique_ptr<TParam>> FItems;
};

}  // namespace plat
