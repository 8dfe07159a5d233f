/*
 * Keeps a table's indexes, copies and stores them, and finds one that fits a list of wanted
 * columns. Temporary indexes share the list with the permanent ones, so saving filters them out
 * and FindIndex considers them only for their own session. FindIndex walks the list in order and
 * asks ColumnServes column by column; IsIndexExists reduces its answer to yes or no. The casts to
 * TQDBIndexDef rest on the list holding no other kind.
 */
#include "engine/storage/catalog/QDBIndexDefs.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/catalog/QDBDefStream.h"
#include "engine/storage/catalog/QDBFieldDefs.h"

namespace qdb {
namespace {

// Upper-cases the letters a to z only.
std::string AsciiUpperCase(std::string_view Text) {
  std::string upper(Text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return upper;
}

bool ColumnServes(const TQDBIndexColumn& Column, const std::string& FieldName, const std::string& AscDesc,
                  const std::string& CaseSensitivity, const TQDBFieldDefs* FieldDefs) {
  // Only a to z are folded here, unlike in the list's ANSI name lookup, so names that differ in
  // the case of an accented letter do not match.
  if (AsciiUpperCase(Column.FieldName) != AsciiUpperCase(FieldName)) return false;
  if (AscDesc == "ASC" && Column.Descending) return false;
  if (AscDesc == "DESC" && !Column.Descending) return false;
  if (CaseSensitivity == "NO_CASE") return Column.CaseInsensitive;
  // Case folding matters only for text, so a case-insensitive column still serves "CASE" on a
  // number field. It also serves when FieldDefs is null or does not know the field.
  if (CaseSensitivity == "CASE" && Column.CaseInsensitive && FieldDefs != nullptr) {
    const TQDBFieldDef* field = FieldDefs->GetFieldDefByName(FieldName);
    if (field != nullptr && IsStringBaseFieldType(field->BaseFieldType())) return false;
  }
  return true;
}

}  // namespace

TQDBMetaObjectDef& TQDBIndexDefs::InternalAddCreated() { return AddCreated(); }

void TQDBIndexDefs::Assign(const TQDBMetaObjectDefs& Source) {
  const std::int32_t count = Source.Count();
  for (std::int32_t i = 0; i < count; ++i) {
    const TQDBMetaObjectDef& def = Source.GetDef(i);
    try {
      // The lookup returns the first position of a name, so a result below i means a repeat: with
      // A, B, a it gives 0 at i = 2, and the list is left with the copies of A and B.
      if (Source.GetDefNumberByName(def.Name()) < i) throw EQDBException(10424, "Duplicate field name %s", {def.Name()});
      if (i < Count())
        GetDef(i).Assign(def);
      else
        InternalAddCreated().Assign(def);
    } catch (...) {
      // What was copied before stays, as a copy into an emptied list would leave it.
      FDefsList.resize(std::size_t(i));
      throw;
    }
  }
  // Drops what the list held beyond the source: 5 definitions before and 3 in the source leave 3.
  FDefsList.resize(std::size_t(count));
}

TQDBIndexDef& TQDBIndexDefs::AddCreated() {
  return AddDefinition<TQDBIndexDef>();
}

void TQDBIndexDefs::LoadFromStream(plat::TStream& Stream) {
  TQDBMetaObjectDefs::LoadFromStream(Stream);
  LoadDefinitions<TQDBIndexDef>(Stream);
}

std::int32_t TQDBIndexDefs::StoredCount() const {
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < Count(); ++i)
    if (!GetIndexDef(i).Temporary()) ++count;
  return count;
}

// Does not call the base method, which would check and count the temporary indexes too. The check,
// the count and the writing must use the same Temporary test, because the count has to match the
// definitions that follow: three indexes with one temporary store a count of 2.
void TQDBIndexDefs::SaveToStream(plat::TStream& Stream) const {
  for (std::int32_t i = 0; i < Count(); ++i)
    if (!GetIndexDef(i).Temporary()) GetIndexDef(i).CheckStorable();
  WriteElement<std::int32_t>(Stream, StoredCount(), 10343);
  for (std::int32_t i = 0; i < Count(); ++i)
    if (!GetIndexDef(i).Temporary()) GetIndexDef(i).SaveToStream(Stream);
}

TQDBIndexDef& TQDBIndexDefs::GetIndexDef(std::int32_t Index) const {
  return static_cast<TQDBIndexDef&>(GetDef(Index));
}

void TQDBIndexDefs::SetIndexDef(std::int32_t Index, std::unique_ptr<TQDBIndexDef> Def) { SetDef(Index, std::move(Def)); }

TQDBIndexDef* TQDBIndexDefs::GetIndexDefByName(std::string_view Name) const {
  return static_cast<TQDBIndexDef*>(GetDefByName(Name));
}

std::int32_t TQDBIndexDefs::FindIndex(const plat::TStrings* FieldNames, const plat::TStrings* AscDescList,
                                      const plat::TStrings* CaseSensitivityList, std::int32_t SessionID,
                                      const TQDBFieldDefs* FieldDefs) const {
  if (FieldNames == nullptr) throw EQDBException(10389, "Nil pointer occured");
  if (AscDescList == nullptr) throw EQDBException(10390, "Nil pointer occured");
  if (CaseSensitivityList == nullptr) throw EQDBException(10391, "Nil pointer occured");
  CheckListLengths(FieldNames->Count(), AscDescList->Count(), 10276);
  CheckListLengths(FieldNames->Count(), CaseSensitivityList->Count(), 10277);
  for (std::int32_t i = 0; i < Count(); ++i) {
    const TQDBIndexDef& index = GetIndexDef(i);
    // Keeps GetColumn(j) below in range. The match is on leading columns: an index on A, B, C can
    // serve A, B but not B, C. With no field names, the first index open to the session is taken.
    if (index.ColumnCount() < FieldNames->Count()) continue;
    if (index.Temporary() && index.SessionID() != SessionID) continue;
    bool serves = true;
    for (std::int32_t j = 0; serves && j < FieldNames->Count(); ++j)
      serves = ColumnServes(index.GetColumn(j), (*FieldNames)[j], (*AscDescList)[j], (*CaseSensitivityList)[j],
                            FieldDefs);
    if (serves) return index.ObjectID();
  }
  return -1;
}

bool TQDBIndexDefs::IsIndexExists(const plat::TStrings* FieldNames, const plat::TStrings* AscDescList,
                                  const plat::TStrings* CaseSensitivityList, std::int32_t SessionID,
                                  const TQDBFieldDefs* FieldDefs) const {
  return FindIndex(FieldNames, AscDescList, CaseSensitivityList, SessionID, FieldDefs) != -1;
}

}  // namespace qdb
