#pragma once
// TQDBIndexDefs: a table's indexes. Temporary indexes belong to one session and are
// never stored: the stored count (written with 10343) counts only the others.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/storage/catalog/QDBIndexDef.h"
#include "engine/storage/catalog/QDBMetaObjectDefs.h"
#include "platform/rtl/StringList.h"

namespace qdb {

class TQDBFieldDefs;

class TQDBIndexDefs : public TQDBMetaObjectDefs {
public:
  TQDBIndexDefs() : TQDBMetaObjectDefs("TQDBIndexDefs") {}

  TQDBMetaObjectDef& InternalAddCreated() override;
  // As the list's own Assign, with the same result and the same refusal of a repeated
  // name; definitions already in the list take the source's values in place. A cursor
  // takes its table's index list again at every opening, mostly unchanged, and a copy
  // into the same objects allocates nothing (an index definition copies every member).
  void Assign(const TQDBMetaObjectDefs& Source) override;
  void LoadFromStream(plat::TStream& Stream) override;
  void SaveToStream(plat::TStream& Stream) const override;
  virtual TQDBIndexDef& GetIndexDef(std::int32_t Index) const;
  virtual void SetIndexDef(std::int32_t Index, std::unique_ptr<TQDBIndexDef> Def);

  TQDBIndexDef& AddCreated();
  TQDBIndexDef* GetIndexDefByName(std::string_view Name) const;

  // The object ID of the first index whose leading columns serve the field list for
  // the session, or -1. "ASC" / "DESC" ask for the column's direction; "NO_CASE" asks
  // for a case-insensitive column, "CASE" for a case-sensitive one where the field has
  // a character type; other texts ask nothing (all compared with case). A nil list
  // raises 10389, 10390, 10391 "Nil pointer occured"; lists of another length than
  // FieldNames raise 10276 (AscDescList) or 10277 (CaseSensitivityList).
  std::int32_t FindIndex(const plat::TStrings* FieldNames, const plat::TStrings* AscDescList,
                         const plat::TStrings* CaseSensitivityList, std::int32_t SessionID,
                         const TQDBFieldDefs* FieldDefs) const;
  bool IsIndexExists(const plat::TStrings* FieldNames, const plat::TStrings* AscDescList,
                     const plat::TStrings* CaseSensitivityList, std::int32_t SessionID,
                     const TQDBFieldDefs* FieldDefs) const;

private:
  std::int32_t StoredCount() const;
};

}  // namespace qdb
