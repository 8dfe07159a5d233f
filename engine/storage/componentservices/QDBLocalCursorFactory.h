#pragma once
// The component layer's concrete cursor, made for a session and a table by storage
// code that must read a table through a cursor of its own (filling a new index), and
// the cursor's BLOB streams, made by the tables over the values they open.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/componentservices/QDBCursorBLOBStream.h"

namespace plat {
class TStream;
}

namespace qdb {

class TQDBBaseSession;
class TQDBCursor;

class TQDBLocalCursorFactory {
public:
  virtual ~TQDBLocalCursorFactory() = default;

  // A closed cursor working in Session on the table TableName.
  virtual std::unique_ptr<TQDBCursor> CreateLocalCursor(TQDBBaseSession& Session, const std::string& TableName) = 0;
  // The cursor's stream over its field FieldNo, which takes over TemporaryStream and
  // its HoldingStream; it refuses writes when OpenMode is bomRead.
  virtual std::unique_ptr<TQDBCursorBLOBStream> CreateLocalBLOBStream(
      std::unique_ptr<TQDBCompressedBLOBStream> TemporaryStream, std::unique_ptr<plat::TStream> HoldingStream,
      TQDBCursor& Cursor, TQDBBLOBOpenMode OpenMode, std::int32_t FieldNo) = 0;
};

// The registered factory, or nullptr. Registering nullptr takes it away again.
TQDBLocalCursorFactory* LocalCursorFactory();
void RegisterLocalCursorFactory(TQDBLocalCursorFactory* Factory);

}  // namespace qdb
