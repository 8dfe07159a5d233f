#pragma once
// TQDBCompressedBLOBStream: the uncompressed bytes of one BLOB value whose region of
// compressed blocks lies in a holding stream (which the stream neither owns nor
// frees).
//
// Each block holds BlockSize bytes of the value (the last one 1 to BlockSize),
// compressed alone behind a 20-byte header with its sizes and CRC, so a read at any
// position decompresses only the blocks it touches, and an append recompresses at
// most the last block. A compressed value only grows at its end: writing inside it
// writes nothing (cut it with SetSize first). With acaNone the region is the raw
// bytes and can be overwritten anywhere.
//
// Block headers are checked when the value is opened; a block's size and CRC when it
// is read. Nothing is cached: every read decompresses what it touches, and every
// write has put its blocks into the holding stream before it returns.

#include <cstdint>

#include "engine/foundation/compression/HeapBuffer.h"
#include "engine/foundation/compression/QDBBLOBDescriptor.h"
#include "engine/foundation/compression/QDBCompressedStreamBlockHeadersArray.h"
#include "engine/foundation/streams/QDBStream.h"

namespace qdb {

class TQDBCompressedBLOBStream : public TQDBStream {
public:
  // Opens the value BLOBDescriptor describes in Stream, or with ToCreate starts an
  // empty one at its StartPosition, which must lie inside Stream or at its end (10103). In repair mode the blocks are cut at the first
  // header that does not lie wholly inside Stream or is not sound.
  TQDBCompressedBLOBStream(plat::TStream& Stream, const TQDBBLOBDescriptor& BLOBDescriptor, bool ToCreate,
                           bool ToRepair);

  std::int32_t Read(void* Buffer, std::int32_t Count) override;
  std::int32_t Write(const void* Buffer, std::int32_t Count) override;
  std::int64_t Seek(std::int64_t Offset, plat::TSeekOrigin Origin) override;
  void SetSize(std::int64_t NewSize) override;

  std::uint8_t CompressionMode() const { return FBLOBDescriptor.CompressionMode; }
  TQDBCompressionAlgorithm CompressionAlgorithm() const { return FBLOBDescriptor.CompressionAlgorithm; }
  // (1 - compressed / uncompressed) x 100; 0 with acaNone or for an empty value.
  double CompressionRate() const;
  // The holding stream's size.
  std::int64_t CompressedSize() const { return FCompressedStream.Size(); }
  plat::TStream& CompressedStream() const { return FCompressedStream; }
  // Kept current: NumBlocks after every write and cut, UncompressedSize after every
  // write and size change.
  const TQDBBLOBDescriptor& BLOBDescriptor() const { return FBLOBDescriptor; }

  static std::int32_t GetDefaultBlockSize(std::uint8_t CompressionMode);

private:
  bool Compressed() const { return FBLOBDescriptor.CompressionAlgorithm != acaNone; }
  // The uncompressed bytes of a block. The inherited BlockSize starts equal to it but
  // is only the chunk of whole-stream copies, which a caller may change.
  std::int32_t ValueBlockSize() const { return FBLOBDescriptor.BlockSize; }
  // 10103 when the region would start outside the holding stream (its end is inside).
  void CheckStartInsideHolding() const;
  void SeekHolding(std::int64_t Position, std::int32_t ErrorCode);
  void LoadHeaders();
  bool IsSoundHeader(const TQDBCompressedStreamBlockHeader& Header, bool Last, std::int64_t Position) const;
  THeapBuffer CompressBlock(const std::uint8_t* Data, std::int32_t Size, TQDBCompressedStreamBlockHeader& Header) const;
  THeapBuffer DecompressBlock(std::int64_t Index);
  void WriteBlock(std::int64_t Index, const std::uint8_t* Data, std::int32_t Size, std::int64_t Position);
  std::int32_t Append(const std::uint8_t* Data, std::int32_t Count);
  // Count bytes more are in the blocks.
  void Appended(std::int32_t Count);
  // The blocks in Headers hold Size bytes: the sizes and the descriptor follow.
  void HoldsBlocks(std::int64_t Size);
  void KeepBlocks(std::int64_t Count);
  std::int64_t EndOfBlocks() const;
  void ExtendWithZeros(std::int64_t NewSize);
  void ExtendToPosition();
  void TruncateBlocks(std::int64_t NewSize);

  plat::TStream& FCompressedStream;
  TQDBBLOBDescriptor FBLOBDescriptor;
  const bool FRepair;
  TQDBCompressedStreamBlockHeadersArray FHeaders;
  std::int64_t FUncompressedSize = 0;
  const std::int64_t FStartPosition;
  std::int64_t FPosition = 0;
};

}  // namespace qdb
