/*
 * Builds the local engine's cursor and BLOB stream behind the storage layer's factory interface,
 * so that callers there handle only the base types. Each call returns a new object, which the
 * caller owns from then on.
 */
#include "engine/components/cursor/QDBLocalCursorService.h"

#include "engine/components/cursor/QDBLocalBLOBStream.h"
#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/sessions/QDBLocalSession.h"

namespace qdb {

std::unique_ptr<TQDBCursor> TQDBLocalCursorService::CreateLocalCursor(TQDBBaseSession& Session,
                                                                      const std::string& TableName) {
  // The reference cast throws std::bad_cast for a session of another class, so no cursor is made
  // for it.
  return std::make_unique<TQDBLocalCursor>(dynamic_cast<TQDBLocalSession&>(Session), TableName);
}

std::unique_ptr<TQDBBaseLocalBLOBStream> TQDBLocalCursorService::CreateLocalBLOBStream(
    std::unique_ptr<TQDBCompressedBLOBStream> TemporaryStream, std::unique_ptr<TQDBStream> HoldingStream,
    TQDBCursor& Cursor, TQDBBLOBOpenMode OpenMode, std::int32_t FieldNo) {
  return std::make_unique<TQDBLocalBLOBStream>(std::move(TemporaryStream), std::move(HoldingStream), Cursor, OpenMode,
                                               FieldNo);
}

}  // namespace qdb
