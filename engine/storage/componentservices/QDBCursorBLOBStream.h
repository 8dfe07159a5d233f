#pragma once
// TQDBCursorBLOBStream: what the storage engine knows of the component layer's stream
// over one BLOB field of a cursor's current record (its TQDBLocalBLOBStream): the
// value it reads and writes, a compressed BLOB stream over a holding stream, both
// owned by the stream. A table writes a value back into a record buffer from there.

#include "engine/foundation/compression/QDBCompressedBLOBStream.h"
#include "engine/foundation/streams/QDBStream.h"

namespace qdb {

class TQDBCursorBLOBStream : public TQDBStream {
public:
  virtual TQDBCompressedBLOBStream& TemporaryStream() = 0;
};

}  // namespace qdb
