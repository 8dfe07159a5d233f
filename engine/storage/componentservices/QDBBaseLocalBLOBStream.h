#pragma once
// TQDBBaseLocalBLOBStream: what the tables see of the component layer's stream over
// one BLOB field of a cursor's record (TQDBLocalBLOBStream). It reads and writes the
// value through TemporaryStream, the compressed BLOB stream a table's
// InternalCreateBlobStream made over a holding stream; the stream owns both. The
// dataset layer sets the inherited Modified flag when the value was written, and a
// table copies the value back into a record only then.
//
// The cursor owns its streams; the dataset-level stream a caller holds over one
// (UserBLOBStream) is owned by that caller. When the cursor closes a stream first, it
// detaches the user, which from then on reads and writes nothing.

#include "engine/foundation/compression/QDBCompressedBLOBStream.h"
#include "engine/foundation/streams/QDBStream.h"

namespace qdb {

// The dataset-level stream over a cursor's BLOB stream.
class TQDBBLOBStreamUser {
public:
  // The cursor's stream is about to be freed: forget it.
  virtual void DetachBLOBStream() noexcept = 0;

protected:
  ~TQDBBLOBStreamUser() = default;
};

class TQDBBaseLocalBLOBStream : public TQDBStream {
public:
  virtual TQDBCompressedBLOBStream& TemporaryStream() const = 0;

  TQDBBLOBStreamUser* UserBLOBStream() const { return FUserBLOBStream; }
  void SetUserBLOBStream(TQDBBLOBStreamUser* Value) { FUserBLOBStream = Value; }
  // Tells the user, if any, that this stream goes.
  void DetachUser() noexcept {
    if (FUserBLOBStream != nullptr) FUserBLOBStream->DetachBLOBStream();
    FUserBLOBStream = nullptr;
  }

private:
  TQDBBLOBStreamUser* FUserBLOBStream = nullptr;  // not owned
};

}  // namespace qdb
