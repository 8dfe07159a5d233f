#pragma once
// The component layer's stream over one BLOB field of a cursor's current record, and
// the factory that makes it. A table opens the field's value as a compressed BLOB
// stream over a holding stream of its own and hands both over; the stream made reads
// and writes the value, refuses writes when opened for reading, and frees both when it
// goes. A table copies a written value back from its compressed stream.

#include <cstdint>
#include <memory>

#include "engine/foundation/compression/QDBCompressedBLOBStream.h"
#include "engine/foundation/streams/QDBStream.h"
#include "engine/foundation/types/QDBEnums.h"

namespace qdb {

class TQDBCursor;

class TQDBLocalBLOBStreamBase : public TQDBStream {
public:
  // The value's compressed stream, whose descriptor and holding stream hold what was
  // written.
  virtual TQDBCompressedBLOBStream& TemporaryStream() = 0;
};

class TQDBLocalBLOBStreamFactory {
public:
  virtual ~TQDBLocalBLOBStreamFactory() = default;

  // A stream over field FieldNo of the cursor's current record that owns
  // TemporaryStream and HoldingStream, the stream its blocks lie in.
  virtual std::unique_ptr<TQDBLocalBLOBStreamBase> CreateLocalBLOBStream(
      std::unique_ptr<TQDBStream> HoldingStream, std::unique_ptr<TQDBCompressedBLOBStream> TemporaryStream,
      TQDBCursor& Cursor, TQDBBLOBOpenMode OpenMode, std::int32_t FieldNo) = 0;
};

// The registered factory, or nullptr. Registering nullptr takes it away again.
TQDBLocalBLOBStreamFactory* LocalBLOBStreamFactory();
void RegisterLocalBLOBStreamFactory(TQDBLocalBLOBStreamFactory* Factory);

}  // namespace qdb
