// The cursor's projection: the visible fields become chosen table fields, renamed.
#include <string>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/catalog/QDBDefStream.h"
#include "engine/storage/tables/QDBCursor.h"

namespace qdb {

namespace {

// The alias, or alias_1, alias_2, ... : the first that no visible field carries yet;
// the last one tried when all are taken. Names are cut before they are compared.
std::string FreeAlias(const TQDBFieldDefs& Visible, const std::string& Alias, std::int32_t Tries) {
  std::string candidate = ToShortString(Alias);
  for (std::int32_t n = 1; n < Tries && Visible.GetFieldDefByName(candidate) != nullptr; ++n)
    candidate = ToShortString(Alias + "_" + std::to_string(n));
  return candidate;
}

}  // namespace

void TQDBCursor::ApplyProjection(const plat::TStrings& FieldNamesList, const plat::TStrings& AliasList) {
  if (FieldNamesList.Count() != AliasList.Count())
    throw EQDBException(10321, "Error - different list lengths. L1 = %d, L2 = %d",
                        {FieldNamesList.Count(), AliasList.Count()});
  if (FieldNamesList.Count() == 0) throw EQDBException(10322, "No fields were specified while setting projection");
  // Every name is checked first: a name the table lacks leaves the visible fields as
  // they were.
  for (std::int32_t i = 0; i < FieldNamesList.Count(); ++i)
    if (FFieldDefs.GetDefNumberByName(FieldNamesList[i]) < 0)
      throw EQDBException(10323, "Cannot find field %s", {FieldNamesList[i]});
  FVisibleFieldDefs.Clear();
  for (std::int32_t i = 0; i < FieldNamesList.Count(); ++i) {
    const std::int32_t tableFieldNo = FFieldDefs.GetDefNumberByName(FieldNamesList[i]);
    TQDBFieldDef& visible = FVisibleFieldDefs.AddCreated();
    visible.Assign(FFieldDefs.GetFieldDef(tableFieldNo));
    visible.SetFieldNoReference(tableFieldNo);
    if (!AliasList[i].empty()) {
      visible.SetName("");
      visible.SetName(FreeAlias(FVisibleFieldDefs, AliasList[i], FieldNamesList.Count() + 1));
    }
  }
}

}  // namespace qdb
