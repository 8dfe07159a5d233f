// The table's side of the data-provider protocol: its name, its indexes, its key
// fields and default order, and parameters turned into a range.
#include <vector>

#include "engine/components/table/QDBTable.h"
#include "platform/data/ExtractFieldName.h"

namespace qdb {

namespace {

bool HasOption(const plat::TIndexDef& Def, plat::TIndexOptions Option) { return (Def.Options & Option) != 0; }

}  // namespace

void TQDBTable::PSSetCommandText(const std::string& CommandText) {
  if (!CommandText.empty()) SetTableName(CommandText);
}

std::unique_ptr<plat::TIndexDefs> TQDBTable::PSGetIndexDefs(plat::TIndexOptions IndexTypes) {
  IndexDefs().Update();
  auto copy = std::make_unique<plat::TIndexDefs>(nullptr);
  for (int i = 0; i < IndexDefs().Count(); ++i) {
    const plat::TIndexDef& def = IndexDefs()[i];
    if (IndexTypes != 0 && !HasOption(def, IndexTypes)) continue;
    plat::TIndexDef& added = copy->Add(def.Name, def.Fields, def.Options);
    added.DescFields = def.DescFields;
    added.CaseInsFields = def.CaseInsFields;
  }
  copy->SetUpdated(true);
  return copy;
}

std::string TQDBTable::PSGetKeyFields() {
  // No field of the framework carries a key flag: the answer comes from the indexes.
  if (Exists()) {
    IndexDefs().Update();
    for (int i = 0; i < IndexDefs().Count(); ++i) {
      const plat::TIndexDef& def = IndexDefs()[i];
      if (!HasOption(def, plat::ixUnique)) continue;
      if (Fields().Count() == 0) return def.Fields;
      bool allExist = !def.Fields.empty();
      std::size_t pos = 0;
      while (allExist && pos < def.Fields.size())
        allExist = FindField(plat::ExtractFieldName(def.Fields, pos)) != nullptr;
      if (allExist) return def.Fields;
    }
  }
  std::string names;
  for (int i = 0; i < Fields().Count(); ++i) names += (i == 0 ? "" : ";") + Fields()[i]->FieldName();
  return names;
}

std::unique_ptr<plat::TIndexDef> TQDBTable::PSGetDefaultOrder() {
  IndexDefs().Update();
  const auto fieldsResolve = [this](const plat::TIndexDef& Def) {
    try {
      std::vector<plat::TField*> fields;
      GetFieldList(fields, Def.Fields);
      return true;
    } catch (...) {
      return false;
    }
  };
  const plat::TIndexDef* candidate = nullptr;
  try {
    if (!IndexName().empty())
      candidate = &IndexDefs().Find(IndexName());
    else if (!IndexFieldNames().empty())
      candidate = &IndexDefs().FindIndexForFields(IndexFieldNames());
    if (candidate != nullptr && !fieldsResolve(*candidate)) candidate = nullptr;
  } catch (...) {
    candidate = nullptr;
  }
  for (const plat::TIndexOptions option : {plat::ixPrimary, plat::ixUnique}) {
    for (int i = 0; candidate == nullptr && i < IndexDefs().Count(); ++i)
      if (HasOption(IndexDefs()[i], option) && fieldsResolve(IndexDefs()[i])) candidate = &IndexDefs()[i];
  }
  return candidate != nullptr ? std::make_unique<plat::TIndexDef>(*candidate) : nullptr;
}

void TQDBTable::PSSetParams(const plat::TParams& Params) {
  if (Params.Count() == 0) {
    if (Active()) CancelRange();
    return;
  }
  Open();
  const auto assignParams = [&] {
    for (int i = 0; i < Params.Count(); ++i) {
      const plat::TParam& param = Params[i];
      plat::TField* field = param.Name().empty() ? GetIndexField(i) : FieldByName(param.Name());
      field->SetAsVariant(param.Value());
    }
    // The bound covers the leading columns the parameters give, as a key search's
    // values do; left at every column, the ones not given would bound it by null.
    if (Params.Count() <= IndexFieldCount()) SetKeyFieldCount(Params.Count());
  };
  SetRangeStart();
  assignParams();
  SetRangeEnd();
  assignParams();
  ApplyRange();
}

}  // namespace qdb
