#pragma once
// TQDBBaseLocalBLOBStream: what the tables see of the component layer's stream over
// one BLOB field of a cursor's record (TQDBLocalBLOBStream). It reads and writes the
// value through TemporaryStream, the compressed BLOB stream a table's
// InternalCreateBlobStream made over a holding stream; the stream owns both. The
// dataset layer sets the inherited Modified flag when the value was written, and a
// table copies the value back into a record only then.

#include "engine/foundation/compression/QDBCompressedBLOBStream.h"
#include "engine/foundation/streams/QDBStream.h"

namespace qdb {

class TQDBBaseLocalBLOBStream : public TQDBStream {
public:
  virtual TQDBCompressedBLOBStream& TemporaryStream() const = 0;
};

}  // namespace qdb
