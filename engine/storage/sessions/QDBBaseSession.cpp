#include "engine/storage/sessions/QDBBaseSession.h"

#include <algorithm>

#include "platform/text/CaseMapping.h"

namespace qdb {

void TQDBBaseSession::SetObject(std::unique_ptr<TQDBSessionNamedObject> Value) {
  TQDBSessionNamedObject* found =
      Value->ObjectID() == -1 ? GetObjectByName(Value->Name()) : GetObjectByID(Value->ObjectID());
  // An object found by name may carry an ID (and an empty name): it is not replaced.
  if (found != nullptr && found->ObjectID() != Value->ObjectID()) found = nullptr;
  if (found == Value.get()) {
    // Already registered: the registry owns it, so the caller's handle lets go.
    Value.release();
    return;
  }
  if (found != nullptr)
    std::erase_if(FSessionNamedObjectList, [found](const auto& object) { return object.get() == found; });
  FSessionNamedObjectList.push_back(std::move(Value));
}

TQDBSessionNamedObject* TQDBBaseSession::GetObjectByName(std::string_view ObjectName) {
  for (const auto& object : FSessionNamedObjectList)
    if (plat::AnsiSameUpperCase(object->Name(), ObjectName)) return object.get();
  return nullptr;
}

TQDBSessionNamedObject* TQDBBaseSession::GetObjectByID(std::int32_t id) {
  for (const auto& object : FSessionNamedObjectList)
    if (object->ObjectID() == id) return object.get();
  return nullptr;
}

void TQDBBaseSession::DeleteObject(std::int32_t id) {
  const auto found = std::find_if(FSessionNamedObjectList.begin(), FSessionNamedObjectList.end(),
                                  [id](const auto& object) { return object->ObjectID() == id; });
  if (found != FSessionNamedObjectList.end()) FSessionNamedObjectList.erase(found);
}

}  // namespace qdb
