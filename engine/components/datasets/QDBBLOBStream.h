#pragma once
// TQDBBLOBStream: the stream the dataset hands out for one BLOB field of its current
// record. It wraps the cursor's stream for the field, which the cursor owns; the
// caller owns this one. Destroying it closes the field's BLOB through the dataset and,
// when data were written, marks the field modified and announces the change. When the
// cursor closes its stream first (post, cancel, another stream of the field closed),
// this one is detached: it reads and writes nothing and closes nothing.

#include <cstdint>

#include "engine/foundation/streams/QDBStream.h"
#include "engine/storage/componentservices/QDBBaseLocalBLOBStream.h"
#include "platform/data/DataSetTypes.h"

namespace plat {
class TBlobField;
class TField;
}  // namespace plat

namespace qdb {

class TQDBDataSet;

class TQDBBLOBStream : public TQDBStream, private TQDBBLOBStreamUser {
public:
  // 10106 "Dataset is in read only mode" for a writing mode on a read-only dataset.
  // bmWrite empties the BLOB at once; without a cursor stream the object stays empty.
  TQDBBLOBStream(const plat::TField& Field, plat::TBlobStreamMode Mode);
  ~TQDBBLOBStream() override;
  TQDBBLOBStream(const TQDBBLOBStream&) = delete;
  TQDBBLOBStream& operator=(const TQDBBLOBStream&) = delete;

  // The cursor's stream, or nullptr.
  TQDBStream* BLOBStream() const { return FBLOBStream; }

  std::int32_t Read(void* Buffer, std::int32_t Count) override;
  // Marks the cursor's stream modified when bytes were written.
  std::int32_t Write(const void* Buffer, std::int32_t Count) override;
  std::int64_t Seek(std::int64_t Offset, plat::TSeekOrigin Origin) override;
  // Marks the cursor's stream modified when it took the size asked for.
  void SetSize(std::int64_t NewSize) override;
  // Cuts the content off at the position.
  void Truncate();

private:
  void DetachBLOBStream() noexcept override { FBLOBStream = nullptr; }
  // Closes the field's BLOB and announces a change; errors go to the application.
  void Close() noexcept;

  plat::TBlobField* FField = nullptr;
  TQDBDataSet* FDataSet = nullptr;
  TQDBStream* FBLOBStream = nullptr;  // the cursor's, never freed here
};

}  // namespace qdb
