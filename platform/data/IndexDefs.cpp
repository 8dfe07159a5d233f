/*
 * Keeps the index definitions of a dataset and looks them up by name or by field list, ignoring
 * case. Each definition has its own heap allocation, so a reference from Add or Find survives
 * later additions, until Clear or Assign drops the definition. FindIndexForFields refreshes the
 * list through Update before it searches; the lookups by name take the list as it stands.
 */
#include "platform/data/IndexDefs.h"

#include "platform/data/DataSet.h"
#include "platform/data/DatabaseError.h"
#include "platform/text/Collator.h"

namespace plat {

namespace {

bool SameText(std::string_view A, std::string_view B) { return Collator::Instance().Compare(A, B, true) == 0; }

}  // namespace

TIndexDef& TIndexDefs::Add(const std::string& Name, const std::string& Fields, TIndexOptions Options) {
  FItems.push_back(std::make_unique<TIndexDef>(TIndexDef{Name, Fields, Options, {}, {}}));
  return *FItems.back();
}

void TIndexDefs::Assign(const TIndexDefs& Source) {
  // Without this test, Clear would empty the source before it is copied.
  if (&Source == this) return;
  Clear();
  for (const auto& def : Source.FItems) FItems.push_back(std::make_unique<TIndexDef>(*def));
}

int TIndexDefs::IndexOf(const std::string& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(FItems[static_cast<size_t>(i)]->Name, Name)) return i;
  return -1;
}

TIndexDef& TIndexDefs::Find(const std::string& Name) const {
  const int index = IndexOf(Name);
  if (index < 0) DatabaseErrorFmt("Index '%s' not found", {Name}, FDataSet);
  return *FItems[static_cast<size_t>(index)];
}

TIndexDef* TIndexDefs::GetIndexForFields(const std::string& Fields) const {
  for (const auto& def : FItems)
    if (SameText(def->Fields, Fields)) return def.get();
  const std::size_t length = Fields.size();
  // Reached only when no index matches exactly. The ";" test keeps the match on whole fields:
  // "A;B" finds "A;B;C", whose character at position 3 is ";", but not "A;BC".
  for (const auto& def : FItems) {
    const std::string& list = def->Fields;
    if (list.size() > length && list[length] == ';' && SameText(std::string_view(list).substr(0, length), Fields))
      return def.get();
  }
  return nullptr;
}

TIndexDef& TIndexDefs::FindIndexForFields(const std::string& Fields) {
  Update();
  TIndexDef* def = GetIndexForFields(Fields);
  if (!def) DatabaseErrorFmt("No index for fields '%s'", {Fields}, FDataSet);
  return *def;
}

void TIndexDefs::Update() {
  if (!FUpdated && FDataSet) FDataSet->UpdateIndexDefs();
}

}  // namespace plat
