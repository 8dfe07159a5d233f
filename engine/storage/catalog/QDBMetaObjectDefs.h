#pragma once
// TQDBMetaObjectDefs: an ordered list of owned catalogue definitions; a definition's
// number is its position. Names are looked up regardless of case (ANSI upper-casing).
//
// Stream form: a 32-bit count (10159 / 10158), then the definitions. A negative stored
// count is refused with 10159; definitions are read one by one, so a count larger than
// the stream holds fails at the first definition missing. Saving checks first that every definition can be stored, so a list that
// cannot be stored writes nothing.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/foundation/containers/QDBSortedStringPtrArray.h"
#include "engine/storage/catalog/QDBMetaObjectDef.h"
#include "platform/rtl/Stream.h"

namespace qdb {

class TQDBMetaObjectDefs {
public:
  TQDBMetaObjectDefs() : TQDBMetaObjectDefs("TQDBMetaObjectDefs") {}
  virtual ~TQDBMetaObjectDefs() = default;
  TQDBMetaObjectDefs(const TQDBMetaObjectDefs&) = delete;
  TQDBMetaObjectDefs& operator=(const TQDBMetaObjectDefs&) = delete;

  virtual std::int32_t GetCount() const { return std::int32_t(FDefsList.size()); }
  std::int32_t Count() const { return GetCount(); }
  // Appends Def and takes it over.
  virtual void InternalAdd(std::unique_ptr<TQDBMetaObjectDef> Def);
  // Appends a new definition of the list's own kind; a list without a kind raises 30339
  // "The method '%s' not overrided in class '%s'".
  virtual TQDBMetaObjectDef& InternalAddCreated();
  // Clears the list and reads the count; a list of a kind loads that many definitions.
  virtual void LoadFromStream(plat::TStream& Stream);
  virtual void SaveToStream(plat::TStream& Stream) const;
  // Clears, then adds a copy of every definition of Source; a name already in the list
  // raises 10424 "Duplicate field name %s".
  virtual void Assign(const TQDBMetaObjectDefs& Source);
  virtual void Delete(std::int32_t Index);
  virtual void Insert(std::int32_t Index, std::unique_ptr<TQDBMetaObjectDef> MetaObjectDef);
  virtual void Move(std::int32_t CurIndex, std::int32_t NewIndex);
  virtual void Clear();

  // Positions outside the list raise plat::EListError.
  TQDBMetaObjectDef& GetDef(std::int32_t Index) const {
    CheckIndex(Index, FDefsList.size());
    return *FDefsList[Index];
  }
  // Frees the definition at Index and puts Def there.
  void SetDef(std::int32_t Index, std::unique_ptr<TQDBMetaObjectDef> Def);

  // The position of the first definition of that name regardless of case, or -1.
  std::int32_t GetDefNumberByName(std::string_view Name) const;
  TQDBMetaObjectDef* GetDefByName(std::string_view Name) const;
  std::int32_t GetDefNumberByObjectId(std::int32_t id) const;
  TQDBMetaObjectDef* GetDefByObjectId(std::int32_t id) const;

  // The count read by the last LoadFromStream.
  std::int32_t LoadedItemCount() const { return FLoadedItemCount; }

protected:
  explicit TQDBMetaObjectDefs(const char* ClassName) : FClassName(ClassName) {}

  // Appends a new definition of the kind Def.
  template <class Def>
  Def& AddDefinition() {
    auto def = std::make_unique<Def>();
    Def& created = *def;
    InternalAdd(std::move(def));
    return created;
  }

  // Reads FLoadedItemCount definitions of the kind Def, each appended once it was read
  // whole.
  template <class Def>
  void LoadDefinitions(plat::TStream& Stream) {
    for (std::int32_t i = 0; i < FLoadedItemCount; ++i) {
      auto def = std::make_unique<Def>();
      def->LoadFromStream(Stream);
      InternalAdd(std::move(def));
    }
  }

  TQDBSortedStringPtrArray<TQDBMetaObjectDef> FDefsList;
  std::int32_t FLoadedItemCount = 0;

private:
  static void CheckIndex(std::int32_t Index, std::size_t Limit) {
    if (Index < 0 || std::size_t(Index) >= Limit) throw plat::EListError(Index);
  }

  const char* FClassName;
};

}  // namespace qdb
