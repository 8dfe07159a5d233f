#pragma once
// TField: one column of a dataset's current record. A field reads and writes its value
// through its dataset, in the field's native buffer form (GetData/SetData), and offers
// it as every kind of value its type converts to (AsString, AsInteger, ...). A kind
// the type does not convert to raises "Cannot access field '%s' as type %s".
//
// Fields are components: the dataset owns the ones it makes from its field
// definitions; fields made before the dataset opens belong to their creator and are
// bound to the definitions by name.

#include <cstdint>
#include <string>

#include "platform/data/Component.h"
#include "platform/data/DataSetTypes.h"
#include "platform/data/FieldBuffer.h"
#include "platform/data/FieldType.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/VarRec.h"
#include "platform/rtl/Variant.h"

namespace plat {

class TDataSet;

class TField : public TComponent {
public:
  TField(TComponent* AOwner, TFieldType DataType, int Size = 0);
  ~TField() override;

  TDataSet* DataSet() const { return FDataSet; }
  // Moves the field into DataSet's field list (out of its former one); the dataset
  // must be closed.
  void SetDataSet(TDataSet* DataSet);

  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(std::string Value) { FFieldName = std::move(Value); }
  const std::string& DisplayName() const { return FFieldName; }
  TFieldType DataType() const { return FDataType; }
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  // The bytes of the native buffer form.
  virtual int DataSize() const = 0;
  // 1-based position among the dataset's field definitions; -1 for a calculated field.
  int FieldNo() const { return FFieldNo; }
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind Value) { FFieldKind = Value; }
  // A calculated field's place in the calculated area: a has-value byte, then the value.
  int Offset() const { return FOffset; }
  bool Required() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }

  virtual bool IsBlob() const { return false; }
  bool IsNull() const;
  virtual void Clear();
  // Takes Source's value (a null Source clears); nullptr clears.
  virtual void Assign(const TField* Source);

  virtual std::string AsString() const;
  virtual void SetAsString(const std::string& Value);
  // The ANSI text in UTF-16, unless the field holds wide text itself.
  virtual std::u16string AsWideString() const;
  virtual void SetAsWideString(const std::u16string& Value);
  virtual std::int32_t AsInteger() const;
  virtual void SetAsInteger(std::int32_t Value);
  virtual std::int64_t AsLargeInt() const;
  virtual void SetAsLargeInt(std::int64_t Value);
  virtual double AsFloat() const;
  virtual void SetAsFloat(double Value);
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool Value);
  virtual TDateTime AsDateTime() const;
  virtual void SetAsDateTime(TDateTime Value);
  // Null for a null field.
  TVariant AsVariant() const;
  // Null and empty clear the field.
  void SetAsVariant(const TVariant& Value);
  // One element of an open argument list: a nil pointer clears the field, any other
  // pointer is refused with "Invalid variant type for field '%s'"; numbers, text and Booleans are
  // written as such.
  void AssignValue(const TVarRec& Value);

  // The value into Buffer (nullptr only asks whether there is one): false for null.
  // NativeFormat off asks for the form the dataset converts to (a TDateTime for dates).
  bool GetData(void* Buffer, bool NativeFormat = true) const;
  // Writes DataSize bytes from Buffer; nullptr makes the field null.
  void SetData(const void* Buffer, bool NativeFormat = true);
  // Checks a value about to be written; fields have no checks of their own.
  void Validate(const void* Buffer) const;
  // The bytes a value buffer needs: DataSize, or more when the dataset writes more.
  std::size_t ValueBufferSize() const;

protected:
  // Bound to a field definition (its number) or to the calculated area (its offset);
  // the value buffer size is settled with the binding, as reads are frequent.
  friend class TDataSet;
  void Bind(int FieldNo, int Offset);

  // A zero-filled buffer large enough for the native value, as the dataset reports it.
  TFieldBuffer NewValueBuffer() const;
  virtual TVariant GetAsVariant() const = 0;
  virtual void SetVarValue(const TVariant& Value) = 0;
  [[noreturn]] void AccessError(const char* TypeName) const;
  [[noreturn]] void RangeError(std::int64_t Value, std::int64_t Min, std::int64_t Max) const;
  // A value read as a 32-bit integer: EIntOverflow beyond that range, never wrapping.
  static std::int32_t ToInt32(std::int64_t Value);

private:
  void CheckDataSet() const;

  TDataSet* FDataSet = nullptr;
  std::string FFieldName;
  TFieldType FDataType;
  int FSize;
  int FFieldNo = 0;
  TFieldKind FFieldKind = fkData;
  int FOffset = 0;
  std::size_t FBufferSize = 0;  // 0 while unbound
  bool FRequired = false;
};

}  // namespace plat
