/*
 * Holds the column definitions of a dataset and makes fields from them. Add is where definitions
 * enter the list, Assign included, so the duplicate check and the numbering apply to copies too.
 * CreateField picks the field class from the data type, and Update refills the list through the
 * dataset's InitFieldDefs when it is marked out of date.
 */
#include "platform/data/FieldDefs.h"

#include "platform/data/BlobField.h"
#include "platform/data/BooleanField.h"
#include "platform/data/BytesField.h"
#include "platform/data/DataSet.h"
#include "platform/data/DatabaseError.h"
#include "platform/data/DateTimeField.h"
#include "platform/data/FloatField.h"
#include "platform/data/IntegerField.h"
#include "platform/data/SQLTimeStampField.h"
#include "platform/data/StringField.h"
#include "platform/data/WideStringField.h"
#include "platform/text/Collator.h"

namespace plat {

namespace {

TField* NewField(TComponent* Owner, TFieldType DataType, int Size) {
  switch (DataType) {
    // Both types share a class, so the data type is passed along to keep them apart; ftMemo and
    // ftFmtMemo do the same.
    case ftString: case ftFixedChar: return new TStringField(Owner, Size, DataType);
    case ftGuid: return new TGuidField(Owner);
    case ftWideString: return new TWideStringField(Owner, Size);
    case ftSmallint: return new TSmallintField(Owner);
    case ftInteger: return new TIntegerField(Owner);
    case ftWord: return new TWordField(Owner);
    case ftAutoInc: return new TAutoIncField(Owner);
    case ftLargeint: return new TLargeintField(Owner);
    case ftFloat: return new TFloatField(Owner);
    case ftCurrency: return new TCurrencyField(Owner);
    case ftBoolean: return new TBooleanField(Owner);
    case ftDate: return new TDateField(Owner);
    case ftTime: return new TTimeField(Owner);
    case ftDateTime: return new TDateTimeField(Owner);
    case ftTimeStamp: return new TSQLTimeStampField(Owner);
    case ftBytes: return new TBytesField(Owner, Size);
    case ftVarBytes: return new TVarBytesField(Owner, Size);
    case ftBlob: return new TBlobField(Owner);
    case ftGraphic: return new TGraphicField(Owner);
    case ftMemo: case ftFmtMemo: return new TMemoField(Owner, DataType);
    case ftWideMemo: return new TWideMemoField(Owner);
    // Types without a case, such as ftBCD, give nullptr, which lets CreateField raise an error
    // that names the field.
    default: return nullptr;
  }
}

}  // namespace

TField* TFieldDef::CreateField(TComponent* Owner) const {
  TField* field = NewField(Owner, FDataType, FSize);
  if (!field) DatabaseErrorFmt("Field '%s' is of an unknown type", {FName});
  field->SetFieldName(FName);
  field->SetRequired(FRequired);
  // The field has no dataset and no field number yet; SetDataSet and Bind supply those.
  return field;
}

TFieldDef& TFieldDefs::Add(const std::string& Name, TFieldType DataType, int Size, bool Required) {
  if (IndexOf(Name) >= 0) DatabaseErrorFmt("Duplicate field name '%s'", {Name}, FDataSet);
  // Count() is read before the new item is appended, so the first definition gets number 1 and the
  // third gets 3.
  FItems.push_back(std::make_unique<TFieldDef>(Name, DataType, Size, Required, Count() + 1));
  return *FItems.back();
}

void TFieldDefs::Assign(const TFieldDefs& Source) {
  // Without this test Clear would destroy the very definitions about to be copied.
  if (&Source == this) return;
  Clear();
  // Copies are numbered afresh by Add, and the Updated flag of this list stays as it was.
  for (const auto& def : Source.FItems) Add(def->Name(), def->DataType(), def->Size(), def->Required());
}

int TFieldDefs::IndexOf(const std::string& Name) const {
  const Collator& collator = Collator::Instance();
  // A linear search through the collator, whose last argument makes it ignore case, so "Name"
  // finds "NAME".
  for (int i = 0; i < Count(); ++i)
    if (collator.Compare(FItems[static_cast<size_t>(i)]->Name(), Name, true) == 0) return i;
  return -1;
}

TFieldDef& TFieldDefs::Find(const std::string& Name) const {
  const int index = IndexOf(Name);
  if (index < 0) DatabaseErrorFmt("Field '%s' not found", {Name}, FDataSet);
  return *FItems[static_cast<size_t>(index)];
}

void TFieldDefs::Update() {
  if (FUpdated) return;
  if (FDataSet) FDataSet->InitFieldDefs();
  // Set only after InitFieldDefs returns: if that throws, the list still counts as out of date and
  // the next Update tries again. A list without a dataset is simply marked.
  FUpdated = true;
}

}  // namespace plat
