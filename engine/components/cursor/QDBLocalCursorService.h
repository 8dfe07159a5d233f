#pragma once
// TQDBLocalCursorService: the storage engine's way to the local cursor and its BLOB
// stream, registered while the engine is initialized.

#include "engine/storage/componentservices/QDBLocalCursorFactory.h"

namespace qdb {

class TQDBLocalCursorService : public TQDBLocalCursorFactory {
public:
  // Session is a TQDBLocalSession.
  std::unique_ptr<TQDBCursor> CreateLocalCursor(TQDBBaseSession& Session, const std::string& TableName) override;
  std::unique_ptr<TQDBBaseLocalBLOBStream> CreateLocalBLOBStream(
      std::unique_ptr<TQDBCompressedBLOBStream> TemporaryStream, std::unique_ptr<TQDBStream> HoldingStream,
      TQDBCursor& Cursor, TQDBBLOBOpenMode OpenMode, std::int32_t FieldNo) override;
};

}  // namespace qdb
