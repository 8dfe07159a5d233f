/*
 * Keeps a connection object's name, cut to its first 255 bytes; shorter names stay whole.
 */
#include "engine/storage/sessions/QDBSessionNamedObject.h"

namespace qdb {
namespace {

constexpr std::size_t kMaxNameLength = 255;

}  // namespace

TQDBSessionNamedObject::TQDBSessionNamedObject(std::string_view Name) : FName(Name.substr(0, kMaxNameLength)) {}

}  // namespace qdb
