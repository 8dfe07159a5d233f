/*
 * Looks up and removes entries in a dataset's field list, by pointer for IndexOf and Remove and by
 * name for the other two.
 */
#include "platform/data/Fields.h"

#include <algorithm>

#include "platform/data/DataSet.h"
#include "platform/data/DatabaseError.h"
#include "platform/data/Field.h"
#include "platform/text/Collator.h"

namespace plat {

int TFields::IndexOf(const TField* Field) const {
  auto it = std::find(FList.begin(), FList.end(), Field);
  return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

TField* TFields::FindField(const std::string& FieldName) const {
  const Collator& collator = Collator::Instance();
  // The list itself does not enforce unique names; among equal ones the first in order is found.
  for (TField* field : FList)
    if (collator.Compare(field->FieldName(), FieldName, true) == 0) return field;
  return nullptr;
}

TField* TFields::FieldByName(const std::string& FieldName) const {
  TField* field = FindField(FieldName);
  if (!field) DatabaseErrorFmt("Field '%s' not found", {FieldName}, FDataSet);
  return field;
}

void TFields::Remove(TField* Field) {
  auto it = std::find(FList.begin(), FList.end(), Field);
  // A field not in the list is ignored. Only the pointer goes, and later fields move up one index.
  if (it != FList.end()) FList.erase(it);
}

}  // namespace plat
