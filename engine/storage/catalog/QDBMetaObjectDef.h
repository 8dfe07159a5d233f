#pragma once
// TQDBMetaObjectDef: what every catalogue definition has, a name and an object ID in
// the database, and a schema name and ID that are never stored.
//
// Stream form of the base part: the name's length byte (10166 / 10164, read / write
// code), its characters (10167 / 10165), the 32-bit object ID (10169 / 10168).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace qdb {

class TQDBMetaObjectDef {
public:
  virtual ~TQDBMetaObjectDef() = default;
  TQDBMetaObjectDef(const TQDBMetaObjectDef&) = delete;
  TQDBMetaObjectDef& operator=(const TQDBMetaObjectDef&) = delete;

  const std::string& Name() const { return FName; }
  // Cut to 255 characters.
  void SetName(std::string_view Value);
  std::int32_t ObjectID() const { return FObjectID; }
  void SetObjectID(std::int32_t Value) { FObjectID = Value; }
  const std::string& SchemaName() const { return FSchemaName; }
  void SetSchemaName(std::string_view Value) { FSchemaName = Value; }
  std::int32_t SchemaID() const { return FSchemaID; }
  void SetSchemaID(std::int32_t Value) { FSchemaID = Value; }

  // Copies the four fields; a derived definition copies its own fields too and
  // raises plat::EInvalidCast for a Source of another kind.
  virtual void Assign(const TQDBMetaObjectDef& Source);
  virtual void LoadFromStream(plat::TStream& Stream);
  virtual void SaveToStream(plat::TStream& Stream) const;
  // Raises what SaveToStream would raise for a definition that its stream form cannot
  // hold, so that a list refuses it before writing anything. The base part always fits.
  virtual void CheckStorable() const {}

protected:
  // A field, UNIQUE or PRIMARY KEY definition starts with IDs of -1, the others with 0.
  explicit TQDBMetaObjectDef(std::int32_t StartingID = -1) : FObjectID(StartingID), FSchemaID(StartingID) {}

  // Source as a definition of this kind.
  template <class Def>
  static const Def& SourceOfKind(const TQDBMetaObjectDef& Source) {
    const auto* typed = dynamic_cast<const Def*>(&Source);
    if (typed == nullptr) throw plat::EInvalidCast();
    return *typed;
  }

private:
  std::string FName;
  std::int32_t FObjectID;
  std::string FSchemaName;
  std::int32_t FSchemaID;
};

}  // namespace qdb
