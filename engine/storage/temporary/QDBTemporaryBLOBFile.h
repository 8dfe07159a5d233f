#pragma once
// TQDBTemporaryBLOBFile: the BLOB values of one temporary table, appended to one
// stream and never removed or reused. An entry is the 20-byte partial descriptor
// (block count, length, region length) followed by the value's region of compressed
// blocks; a record holds its entry's offset. The stream is a temporary stream (in
// memory up to 1 MB, then in a self-deleting temporary file), or with temporary files
// disabled a memory stream.

#include <cstdint>
#include <memory>

#include "engine/foundation/streams/QDBStream.h"
#include "engine/storage/tables/QDBPartialTemporaryBLOBDescriptor.h"

namespace qdb {

class TQDBTemporaryBLOBFile {
public:
  // The native codes of one caller: a position that cannot be reached, and a short
  // transfer of the descriptor.
  struct TErrorCodes {
    std::int32_t Seek;
    std::int32_t Transfer;
  };

  explicit TQDBTemporaryBLOBFile(bool DisableTempFiles);

  // Appends an entry whose region is the whole of Region; gives its offset. A failed
  // append cuts the stream back to where it began.
  std::int64_t Append(const TQDBPartialTemporaryBLOBDescriptor& Descriptor, TQDBStream& Region, TErrorCodes Codes);
  // The same with the region in memory (Descriptor.CompressedSize bytes at Data).
  std::int64_t Append(const TQDBPartialTemporaryBLOBDescriptor& Descriptor, const std::uint8_t* Data,
                      TErrorCodes Codes);
  // The descriptor of the entry at Offset; the stream then stands at its region, which
  // is checked to lie wholly inside the stream.
  TQDBPartialTemporaryBLOBDescriptor ReadDescriptor(std::int64_t Offset, TErrorCodes Codes);

  TQDBStream& Stream() const { return *FStream; }

private:
  template <class WriteRegion>
  std::int64_t AppendEntry(const TQDBPartialTemporaryBLOBDescriptor& Descriptor, TErrorCodes Codes,
                           WriteRegion writeRegion);

  std::unique_ptr<TQDBStream> FStream;
};

}  // namespace qdb
