#pragma once
// The component layer's concrete cursor, made for a session and a table by storage
// code that must read a table through a cursor of its own (filling a new index), and
// its stream over a BLOB field, which a table's InternalCreateBlobStream hands out.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/componentservices/QDBBaseLocalBLOBStream.h"

namespace qdb {

class TQDBBaseSession;
class TQDBCursor;

class TQDBLocalCursorFactory {
public:
  virtual ~TQDBLocalCursorFactory() = default;

  // A closed cursor working in Session on the table TableName.
  virtual std::unique_ptr<TQDBCursor> CreateLocalCursor(TQDBBaseSession& Session, const std::string& TableName) = 0;
  // The stream over field FieldNo of the cursor's record, reading and writing through
  // TemporaryStream; it owns TemporaryStream and its HoldingStream.
  virtual std::unique_ptr<TQDBBaseLocalBLOBStream> CreateLocalBLOBStream(
      std::unique_ptr<TQDBCompressedBLOBStream> TemporaryStream, std::unique_ptr<TQDBStream> HoldingStream,
      TQDBCursor& Cursor, TQDBBLOBOpenMode OpenMode, std::int32_t FieldNo) = 0;
};

// The registered factory, or nullptr. Registering nullptr takes it away again.
TQDBLocalCursorFactory* LocalCursorFactory();
void RegisterLocalCursorFactory(TQDBLocalCursorFactory* Factory);

}  // namespace qdb
