/*
 * Appends entries to the end of one stream that the object owns and reads their descriptors back
 * by offset. Both Append overloads share AppendEntry and differ only in how the region is written;
 * the offset it returns is what ReadDescriptor takes later. All calls move the same stream
 * position, so a region has to be read through Stream() straight after ReadDescriptor, before
 * another call moves it.
 */
#include "engine/storage/temporary/QDBTemporaryBLOBFile.h"

#include <algorithm>

#include "engine/foundation/streams/QDBExactTransfer.h"
#include "engine/foundation/streams/QDBMemoryStream.h"
#include "engine/foundation/streams/QDBTemporaryStream.h"

namespace qdb {

namespace {

// A memory-only BLOB file starts with room for 1 MB of values.
constexpr std::int32_t kPreallocatedMemorySize = 1048576;

}  // namespace

TQDBTemporaryBLOBFile::TQDBTemporaryBLOBFile(bool DisableTempFiles) {
  if (DisableTempFiles)
    FStream = std::make_unique<TQDBMemoryStream>(nullptr, kPreallocatedMemorySize);
  else
    FStream = std::make_unique<TQDBTemporaryStream>(false);
}

template <class WriteRegion>
std::int64_t TQDBTemporaryBLOBFile::AppendEntry(const TQDBPartialTemporaryBLOBDescriptor& Descriptor, TErrorCodes Codes,
                                                WriteRegion writeRegion) {
  const std::int64_t offset = FStream->Size();
  // The seek stands outside the try: when it fails nothing has been written yet, so there is
  // nothing to cut off.
  SeekStreamExact(*FStream, offset, Codes.Seek);
  try {
    std::uint8_t bytes[TQDBPartialTemporaryBLOBDescriptor::kStoredSize];
    Descriptor.SaveTo(bytes);
    WriteStreamExact(bytes, sizeof bytes, *FStream, Codes.Transfer);
    writeRegion();
  } catch (...) {
    // No record refers to a half-written entry; it is cut off so that the next entry
    // starts where this one did.
    try {
      FStream->SetSize(offset);
    } catch (...) {
    }
    // The first failure is what the caller sees; an error from SetSize during the cut is swallowed
    // above.
    throw;
  }
  return offset;
}

std::int64_t TQDBTemporaryBLOBFile::Append(const TQDBPartialTemporaryBLOBDescriptor& Descriptor, TQDBStream& Region,
                                           TErrorCodes Codes) {
  // The caller keeps Descriptor.CompressedSize equal to the size of Region, because ReadDescriptor
  // later checks that number against the stream.
  return AppendEntry(Descriptor, Codes, [&] { Region.SaveToStream(*FStream); });
}

std::int64_t TQDBTemporaryBLOBFile::Append(const TQDBPartialTemporaryBLOBDescriptor& Descriptor,
                                           const std::uint8_t* Data, TErrorCodes Codes) {
  return AppendEntry(Descriptor, Codes, [&] {
    // An empty region writes nothing, so Data is not touched and may be null.
    if (Descriptor.CompressedSize > 0) FStream->WriteBuffer(Data, static_cast<std::int32_t>(Descriptor.CompressedSize));
  });
}

TQDBPartialTemporaryBLOBDescriptor TQDBTemporaryBLOBFile::ReadDescriptor(std::int64_t Offset, TErrorCodes Codes) {
  SeekStreamExact(*FStream, Offset, Codes.Seek);
  std::uint8_t bytes[TQDBPartialTemporaryBLOBDescriptor::kStoredSize];
  ReadStreamExact(bytes, sizeof bytes, *FStream, Codes.Transfer);
  TQDBPartialTemporaryBLOBDescriptor descriptor;
  descriptor.LoadFrom(bytes);
  const std::int64_t regionStart = Offset + TQDBPartialTemporaryBLOBDescriptor::kStoredSize;
  // With Offset 100 and a stream of 150 bytes, the region starts at 120 and 30 bytes are
  // available: a CompressedSize of 30 passes, 31 raises.
  const std::int64_t available = FStream->Size() - regionStart;
  if (descriptor.CompressedSize < 0 || descriptor.CompressedSize > available)
    RaiseShortRead(Codes.Transfer, regionStart, FStream->Size(),
                   static_cast<std::int32_t>(std::min<std::int64_t>(descriptor.CompressedSize, INT32_MAX)),
                   static_cast<std::int32_t>(std::max<std::int64_t>(available, 0)));
  return descriptor;
}

}  // namespace qdb
