/*
 * Owns definitions in order and finds them by a linear search on name or object ID. Loading and
 * saving here cover only the count and the check that the definitions can be stored; a derived
 * list follows with the definitions themselves. Assign makes its copies through
 * InternalAddCreated, which a derived list overrides to supply its own kind. Pointers and
 * references handed out stay owned by the list and must not be used after Delete, Clear, SetDef or
 * a load has freed their definition.
 */
#include "engine/storage/catalog/QDBMetaObjectDefs.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/catalog/QDBDefStream.h"
#include "platform/text/CaseMapping.h"

namespace qdb {
void TQDBMetaObjectDefs::InternalAdd(std::unique_ptr<TQDBMetaObjectDef> Def) { FDefsList.push_back(std::move(Def)); }

TQDBMetaObjectDef& TQDBMetaObjectDefs::InternalAddCreated() {
  throw EQDBException(30339, "The method '%s' not overrided in class '%s'", {"InternalAddCreated", FClassName});
}

void TQDBMetaObjectDefs::LoadFromStream(plat::TStream& Stream) {
  Clear();
  // Zeroed before the read, so a failed read or a refused count leaves no older count beside the
  // emptied list.
  FLoadedItemCount = 0;
  const auto count = ReadElement<std::int32_t>(Stream, 10159);
  CheckStoredRange(count, 0, INT32_MAX, "definition count", 10159);
  FLoadedItemCount = count;
}

void TQDBMetaObjectDefs::SaveToStream(plat::TStream& Stream) const {
  for (const auto& def : FDefsList) def->CheckStorable();
  WriteElement<std::int32_t>(Stream, Count(), 10158);
}

void TQDBMetaObjectDefs::Assign(const TQDBMetaObjectDefs& Source) {
  Clear();
  for (const auto& def : Source.FDefsList) {
    // Searches the copies made so far; on a repeat the earlier ones stay in the list.
    if (GetDefNumberByName(def->Name()) != -1) throw EQDBException(10424, "Duplicate field name %s", {def->Name()});
    InternalAddCreated().Assign(*def);
  }
}

void TQDBMetaObjectDefs::Delete(std::int32_t Index) {
  CheckIndex(Index, FDefsList.size());
  FDefsList.erase(FDefsList.begin() + Index);
}

void TQDBMetaObjectDefs::Insert(std::int32_t Index, std::unique_ptr<TQDBMetaObjectDef> MetaObjectDef) {
  // The limit is one above the size, so an Index equal to the count appends.
  CheckIndex(Index, FDefsList.size() + 1);
  FDefsList.insert(FDefsList.begin() + Index, std::move(MetaObjectDef));
}

void TQDBMetaObjectDefs::Move(std::int32_t CurIndex, std::int32_t NewIndex) {
  CheckIndex(CurIndex, FDefsList.size());
  CheckIndex(NewIndex, FDefsList.size());
  std::unique_ptr<TQDBMetaObjectDef> def = std::move(FDefsList[CurIndex]);
  // NewIndex is the position after the removal: moving 0 to 2 in A, B, C, D gives B, C, D and then
  // B, C, A, D. The definition was moved out beforehand, so this erases an empty pointer and frees
  // nothing.
  FDefsList.erase(FDefsList.begin() + CurIndex);
  FDefsList.insert(FDefsList.begin() + NewIndex, std::move(def));
}

void TQDBMetaObjectDefs::Clear() { FDefsList.clear(); }

void TQDBMetaObjectDefs::SetDef(std::int32_t Index, std::unique_ptr<TQDBMetaObjectDef> Def) {
  CheckIndex(Index, FDefsList.size());
  FDefsList[Index] = std::move(Def);
}

std::int32_t TQDBMetaObjectDefs::GetDefNumberByName(std::string_view Name) const {
  for (std::size_t i = 0; i < FDefsList.size(); ++i)
    if (plat::AnsiSameUpperCase(FDefsList[i]->Name(), Name)) return std::int32_t(i);
  return -1;
}

TQDBMetaObjectDef* TQDBMetaObjectDefs::GetDefByName(std::string_view Name) const {
  const std::int32_t index = GetDefNumberByName(Name);
  return index == -1 ? nullptr : FDefsList[index].get();
}

// Nothing in the list keeps object IDs unique, so the first match counts.
std::int32_t TQDBMetaObjectDefs::GetDefNumberByObjectId(std::int32_t id) const {
  for (std::size_t i = 0; i < FDefsList.size(); ++i)
    if (FDefsList[i]->ObjectID() == id) return std::int32_t(i);
  return -1;
}

TQDBMetaObjectDef* TQDBMetaObjectDefs::GetDefByObjectId(std::int32_t id) const {
  const std::int32_t index = GetDefNumberByObjectId(id);
  return index == -1 ? nullptr : FDefsList[index].get();
}

}  // namespace qdb
