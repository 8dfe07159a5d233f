#pragma once
// TQDBSessionNamedObject: an object that belongs to one connection, found by its name
// when its ID is -1 and by its ID otherwise. TQDBSessionNamedObjectSequenceValue keeps,
// per autoincrement field (its ID is the field definition's object ID), the last value
// this connection generated or inserted.

#include <cstdint>
#include <string>
#include <string_view>

namespace qdb {

class TQDBSessionNamedObject {
public:
  // ID -1; the name cut to 255 characters.
  explicit TQDBSessionNamedObject(std::string_view Name);
  // That ID and an empty name.
  explicit TQDBSessionNamedObject(std::int32_t ObjectID) : FObjectID(ObjectID) {}
  virtual ~TQDBSessionNamedObject() = default;
  TQDBSessionNamedObject(const TQDBSessionNamedObject&) = delete;
  TQDBSessionNamedObject& operator=(const TQDBSessionNamedObject&) = delete;

  std::int32_t ObjectID() const { return FObjectID; }
  const std::string& Name() const { return FName; }

private:
  std::int32_t FObjectID = -1;
  std::string FName;
};

class TQDBSessionNamedObjectSequenceValue : public TQDBSessionNamedObject {
public:
  TQDBSessionNamedObjectSequenceValue(std::int32_t ObjectID, std::int64_t Value)
      : TQDBSessionNamedObject(ObjectID), FValue(Value) {}

  std::int64_t Value() const { return FValue; }
  void SetValue(std::int64_t Value) { FValue = Value; }

private:
  std::int64_t FValue;
};

}  // namespace qdb
