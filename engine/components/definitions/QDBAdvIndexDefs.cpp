/*
 * Keeps index definitions in an ordered list that owns them, with an optional link to a dataset.
 * Add and Assign both append through AddIndexDef and then fill the new entry. Deleting and finding
 * share one name comparison, so a name that Find resolves is also one that DeleteIndexDef removes.
 */
#include "engine/components/definitions/QDBAdvIndexDefs.h"

#include "engine/components/definitions/DefinitionNames.h"
#include "engine/foundation/memory/QDBException.h"
#include "platform/data/DataSet.h"
#include "platform/text/CaseMapping.h"

namespace qdb {

namespace {

// Upper-casing first makes the match independent of case and place: "MyTemporaryIdx" counts as
// temporary.
bool NamedTemporary(const TQDBAdvIndexDef& Def) {
  return plat::AnsiUpperCase(Def.Name).find("TEMPORARY") != std::string::npos;
}

}  // namespace

void TQDBAdvIndexDefs::Assign(const TQDBAdvIndexDefs& Source, bool SkipTemporaryIndexes) {
  if (&Source == this) return;
  Clear();
  for (const auto& def : Source.FDefsList) {
    // Either sign is enough, so an index whose flag is false is still left out when its name
    // matches.
    if (SkipTemporaryIndexes && (def->Temporary || NamedTemporary(*def))) continue;
    AddIndexDef().Assign(*def);
  }
}

TQDBAdvIndexDef& TQDBAdvIndexDefs::AddIndexDef() { return *FDefsList.emplace_back(std::make_unique<TQDBAdvIndexDef>()); }

TQDBAdvIndexDef& TQDBAdvIndexDefs::Add(std::string_view Name, std::string_view Fields, plat::TIndexOptions Options,
                                       bool Temporary, std::string_view DescFields, std::string_view CaseInsFields,
                                       std::string_view MaxIndexedSizes) {
  TQDBAdvIndexDef& def = AddIndexDef();
  def.Name = Name;
  def.Fields = Fields;
  def.Options = Options;
  def.Temporary = Temporary;
  def.DescFields = DescFields;
  def.CaseInsFields = CaseInsFields;
  def.MaxIndexedSizes = MaxIndexedSizes;
  return def;
}

void TQDBAdvIndexDefs::DeleteIndexDef(std::string_view IndexName) {
  for (auto it = FDefsList.begin(); it != FDefsList.end(); ++it) {
    if (SameNameInLocale((*it)->Name, IndexName)) {
      FDefsList.erase(it);
      return;
    }
  }
  throw EQDBException(20190, "Index '%s' not found", {IndexName});
}

TQDBAdvIndexDef* TQDBAdvIndexDefs::Find(std::string_view Name) const {
  for (const auto& def : FDefsList)
    if (SameNameInLocale(def->Name, Name)) return def.get();
  return nullptr;
}

void TQDBAdvIndexDefs::Update() {
  // A list built without a dataset has nowhere to reread from, so the call does nothing.
  if (FDataset != nullptr) FDataset->UpdateIndexDefs();
}

}  // namespace qdb
