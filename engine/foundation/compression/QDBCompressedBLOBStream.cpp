/*
 * Presents one BLOB value inside a holding stream as a stream of its own, either passed straight
 * through or cut into separately compressed blocks. For compressed values the constructor walks
 * the chain of block headers into a list, and reads use that list to find, decompress and verify
 * the blocks they touch. Writes only append: they refill a partial last block, then add new ones,
 * while SetSize extends with zeros or truncates. The header list, the uncompressed size and the
 * descriptor's counts describe the same blocks, so they change together through HoldsBlocks.
 */
#include "engine/foundation/compression/QDBCompressedBLOBStream.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/foundation/streams/QDBCRC32.h"
#include "engine/foundation/streams/QDBExactTransfer.h"

namespace qdb {

namespace {

constexpr std::int32_t kBlockHeaderSize = TQDBCompressedStreamBlockHeader::kStoredSize;

}  // namespace

std::int32_t TQDBCompressedBLOBStream::GetDefaultBlockSize(std::uint8_t CompressionMode) {
  if (CompressionMode == 0) return 102400;
  if (CompressionMode <= 3) return 524288;
  if (CompressionMode <= 6) return 1048576;
  return 1572864;
}

// Opens the value at the descriptor's start position. For a compressed value, creating resets the
// block count to 0, so LoadHeaders finds nothing to read and the value starts empty. Otherwise the
// headers are loaded and the size is summed from them rather than taken from the descriptor.
TQDBCompressedBLOBStream::TQDBCompressedBLOBStream(plat::TStream& Stream, const TQDBBLOBDescriptor& BLOBDescriptor,
                                                   bool ToCreate, bool ToRepair)
    : FCompressedStream(Stream),
      FBLOBDescriptor(BLOBDescriptor),
      FRepair(ToRepair),
      FStartPosition(BLOBDescriptor.StartPosition) {
  // This comes before the seek because a holding stream may accept a position past its end, and
  // the seek would then succeed.
  CheckStartInsideHolding();
  SeekHolding(FStartPosition, 10103);
  SetBlockSize(FBLOBDescriptor.BlockSize);
  if (Compressed()) {
    if (ToCreate) {
      // The default replaces 0 before the check below, so a block size of 0 is an error only when
      // opening an existing value.
      if (FBLOBDescriptor.BlockSize == 0) FBLOBDescriptor.BlockSize = GetDefaultBlockSize(CompressionMode());
      FBLOBDescriptor.NumBlocks = 0;
    }
    if (FBLOBDescriptor.BlockSize <= 0)
      throw EQDBException(OwnErrorCode::BlobBlockSizeNotAllowed, "Stream block size = %d is not allowed",
                          {FBLOBDescriptor.BlockSize});
    SetBlockSize(FBLOBDescriptor.BlockSize);
    LoadHeaders();
    return;
  }
  const std::int64_t position = FCompressedStream.Position();
  if (position != FStartPosition)
    throw EQDBException(10079, "Cannot set stream position to %d. Position = %d, Size = %d",
                        {FStartPosition, position, FCompressedStream.Size()});
  if (ToCreate) return;
  FUncompressedSize = FBLOBDescriptor.UncompressedSize;
  const std::int64_t size = FCompressedStream.Size();
  // Repair accepts a holding stream shorter than the descriptor's length; a normal open refuses
  // it.
  if (!FRepair && size - FStartPosition < FUncompressedSize)
    throw EQDBException(10081, "Stream size = %d too small. Should be at least = %d",
                        {size, FStartPosition + FUncompressedSize});
}

// A holding stream takes a position past its end, and the next write would grow it up
// to there: a damaged descriptor could claim gigabytes for a value of a few bytes.
void TQDBCompressedBLOBStream::CheckStartInsideHolding() const {
  const std::int64_t size = FCompressedStream.Size();
  if (FStartPosition < 0 || FStartPosition > size)
    throw EQDBException(10103, "Cannot set stream position to %d. Position = %d, Size = %d",
                        {FStartPosition, FCompressedStream.Position(), size});
}

// Reads the position back after setting it, so a holding stream that stops elsewhere raises the
// caller's error code instead of letting a block land in the wrong place.
void TQDBCompressedBLOBStream::SeekHolding(std::int64_t Position, std::int32_t ErrorCode) {
  FCompressedStream.SetPosition(Position);
  const std::int64_t found = FCompressedStream.Position();
  if (found != Position)
    throw EQDBException(ErrorCode, "Cannot set stream position to %d. Position = %d, Size = %d",
                        {Position, found, FCompressedStream.Size()});
}

// A header is sound when its sizes fit the block size (only the last block may be
// shorter) and the next header lies past its compressed bytes.
bool TQDBCompressedBLOBStream::IsSoundHeader(const TQDBCompressedStreamBlockHeader& Header, bool Last,
                                             std::int64_t Position) const {
  // Blocks before the last must be full because Read finds a block by dividing the position by the
  // block size. The final test keeps Position plus the offset within 64 bits, as LoadHeaders adds
  // the two to reach the next header.
  return Header.CompressedSize >= 0 && Header.UncompressedSize >= 1 && Header.UncompressedSize <= ValueBlockSize() &&
         (Last || Header.UncompressedSize == ValueBlockSize()) &&
         Header.OffsetToNextHeader >= kBlockHeaderSize + std::int64_t(Header.CompressedSize) &&
         Header.OffsetToNextHeader <= INT64_MAX - Position;
}

// Follows the chain from the region's start, each header giving the distance to the next. The list
// stores a header together with the position of the header itself, not of the compressed bytes
// behind it.
void TQDBCompressedBLOBStream::LoadHeaders() {
  const std::int64_t start = FCompressedStream.Position();
  if (start != FStartPosition)
    throw EQDBException(10080, "Cannot set stream position to %d. Position = %d, Size = %d",
                        {FStartPosition, start, FCompressedStream.Size()});
  FHeaders.SetSize(0);
  const std::int64_t count = FBLOBDescriptor.NumBlocks;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t position = FCompressedStream.Position();
    const std::int64_t size = FCompressedStream.Size();
    TQDBCompressedStreamBlockHeader header;
    const bool whole = size - position >= kBlockHeaderSize;
    if (whole) {
      std::uint8_t stored[kBlockHeaderSize];
      ReadStreamExact(stored, kBlockHeaderSize, FCompressedStream, 10082);
      header.LoadFrom(stored);
    }
    if (!whole || !IsSoundHeader(header, i == count - 1, position)) {
      // Repair keeps the blocks before the first bad header and drops the rest, since without a
      // sound offset the next header cannot be found.
      if (FRepair) {
        FBLOBDescriptor.NumBlocks = i;
        return;
      }
      if (!whole)
        throw EQDBException(10082, "Stream size = %d too small. Should be at least = %d", {size, position + kBlockHeaderSize});
      throw EQDBException(10082,
                          "Invalid block header at position %d: CompressedSize = %d, UncompressedSize = %d, "
                          "OffsetToNextHeader = %d",
                          {position, header.CompressedSize, header.UncompressedSize, header.OffsetToNextHeader});
    }
    FUncompressedSize += header.UncompressedSize;
    FHeaders.AppendItem(header, position);
    SeekStreamExact(FCompressedStream, position + header.OffsetToNextHeader, 10083);
  }
}

// Copies block by block until the request or the value is exhausted, and returns the bytes copied,
// or 0 at or past the end of a compressed value. An uncompressed value is read directly, and the
// position is then taken from the holding stream.
std::int32_t TQDBCompressedBLOBStream::Read(void* Buffer, std::int32_t Count) {
  if (!Compressed()) {
    const std::int32_t read = FCompressedStream.Read(Buffer, Count);
    FPosition = FCompressedStream.Position() - FStartPosition;
    return read;
  }
  if (Count <= 0 || FPosition < 0 || FPosition >= FUncompressedSize) return 0;
  auto* dest = static_cast<std::uint8_t*>(Buffer);
  std::int32_t done = 0;
  // With blocks of 524288 bytes and position 524300, reading starts in block 1 at offset 12. A
  // pass that does not finish the request ends at a block boundary, so the next index is simply
  // one higher.
  for (std::int64_t index = FPosition / ValueBlockSize(); FPosition < FUncompressedSize && done < Count; ++index) {
    const THeapBuffer block = DecompressBlock(index);
    const std::int32_t offset = static_cast<std::int32_t>(FPosition % ValueBlockSize());
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(
        {ValueBlockSize() - offset, Count - done, FUncompressedSize - FPosition,
         FHeaders.Items(index).UncompressedSize - offset}));
    // Without progress the loop would never end, so a block that holds nothing at this offset is
    // an error.
    if (n <= 0) throw EQDBException(10090, "Cannot read from stream. ReadSize = %d", {n});
    std::memcpy(dest + done, block.Data() + offset, n);
    done += n;
    FPosition += n;
  }
  return done;
}

// Loads and checks one block: the stored bytes must be present, decompression must succeed, the
// length must match the header, and the CRC of the result must match too. A caller therefore gets
// a complete block or an exception.
THeapBuffer TQDBCompressedBLOBStream::DecompressBlock(std::int64_t Index) {
  const TQDBCompressedStreamBlockHeader& header = FHeaders.Items(Index);
  const std::int64_t position = FHeaders.Positions(Index) + kBlockHeaderSize;
  const std::int64_t size = FCompressedStream.Size();
  // A damaged size must not claim memory for bytes that are not there.
  if (size - position < header.CompressedSize)
    RaiseShortRead(10086, position, size, header.CompressedSize,
                   static_cast<std::int32_t>(std::clamp<std::int64_t>(size - position, 0, header.CompressedSize)));
  TQDBMemoryBlock compressed(header.CompressedSize);
  FCompressedStream.SetPosition(position);
  ReadStreamExact(compressed.Data(), header.CompressedSize, FCompressedStream, 10086);

  THeapBuffer block;
  std::int32_t blockSize = header.UncompressedSize;
  if (!DecompressBuffer(CompressionAlgorithm(), compressed.Data(), header.CompressedSize, block, blockSize))
    throw EQDBException(10087, "Decompress buffer failed. CompAlg = %d, InSize = %d, OutSize = %d",
                        {int(CompressionAlgorithm()), header.CompressedSize, header.UncompressedSize});
  if (blockSize != header.UncompressedSize)
    throw EQDBException(10088, "Decompress buffer failed. UncompSize = %d, Header.UncompSize = %d",
                        {blockSize, header.UncompressedSize});
  const std::uint32_t crc = CalcCRC32(0, block.Data(), blockSize);
  if (crc != header.Crc32)
    throw EQDBException(10089, "Decompress buffer failed. CheckSum = %d, Header.Crc32 = %d", {crc, header.Crc32});
  return block;
}

// Compresses one block and fills in its header without touching the holding stream. The CRC covers
// the uncompressed bytes, which is what DecompressBlock checks after unpacking.
THeapBuffer TQDBCompressedBLOBStream::CompressBlock(const std::uint8_t* Data, std::int32_t Size,
                                                    TQDBCompressedStreamBlockHeader& Header) const {
  Header.UncompressedSize = Size;
  Header.Crc32 = CalcCRC32(0, Data, Size);
  THeapBuffer compressed;
  std::int32_t compressedSize = 0;
  if (!CompressBuffer(CompressionAlgorithm(), CompressionMode(), Data, Size, compressed, compressedSize))
    throw EQDBException(10085, "Compress buffer failed. CompAlg = %d, CompMode = %d, InSize = %d, OutSize = %d",
                        {int(CompressionAlgorithm()), int(CompressionMode()), Size, compressedSize});
  Header.CompressedSize = compressedSize;
  // The offset counts the header itself, so the next header follows the compressed bytes directly;
  // this is the smallest offset IsSoundHeader accepts.
  Header.OffsetToNextHeader = std::int64_t(compressedSize) + kBlockHeaderSize;
  return compressed;
}

// Block Index (an existing one, or the next) goes to Position; the list takes the
// block only once it is wholly written.
void TQDBCompressedBLOBStream::WriteBlock(std::int64_t Index, const std::uint8_t* Data, std::int32_t Size,
                                          std::int64_t Position) {
  TQDBCompressedStreamBlockHeader header;
  // Compressing before the seek means a compression failure leaves the stored bytes as they were.
  const THeapBuffer compressed = CompressBlock(Data, Size, header);
  SeekHolding(Position, 10099);
  std::uint8_t stored[kBlockHeaderSize];
  header.SaveTo(stored);
  try {
    WriteStreamExact(stored, kBlockHeaderSize, FCompressedStream, 10100);
    WriteStreamExact(compressed.Data(), header.CompressedSize, FCompressedStream, 10101);
  } catch (...) {
    // A block rewritten in place is lost once any of its stored bytes were
    // overwritten; the holding stream's position tells whether some were.
    if (Index < FHeaders.ItemCount() && FCompressedStream.Position() != Position) KeepBlocks(Index);
    throw;
  }
  if (Index == FHeaders.ItemCount())
    FHeaders.AppendItem(header, Position);
  else
    FHeaders.SetItem(Index, header, Position);
}

// A compressed value grows only at its end: a position inside it writes nothing and returns 0, and
// a position beyond it first has the gap filled with zeros.
std::int32_t TQDBCompressedBLOBStream::Write(const void* Buffer, std::int32_t Count) {
  std::int32_t written = 0;
  if (!Compressed()) {
    written = FCompressedStream.Write(Buffer, Count);
    // An uncompressed value is taken to run from its start to the end of the holding stream, so
    // its size follows from the stream's.
    FUncompressedSize = FCompressedStream.Size() - FStartPosition;
    FPosition = FCompressedStream.Position() - FStartPosition;
  } else if (Count > 0 && FPosition >= FUncompressedSize) {
    if (FPosition > FUncompressedSize) ExtendToPosition();
    written = Append(static_cast<const std::uint8_t*>(Buffer), Count);
  }
  FBLOBDescriptor.UncompressedSize = FUncompressedSize;
  return written;
}

// Where the next block goes: right after the last block, or at the region's start.
std::int64_t TQDBCompressedBLOBStream::EndOfBlocks() const {
  const std::int64_t last = FHeaders.ItemCount() - 1;
  return last < 0 ? FStartPosition : FHeaders.Positions(last) + FHeaders.Items(last).OffsetToNextHeader;
}

// Fills the partial last block, then adds whole blocks. The value grows block by
// block, so a failure leaves it holding every block written before (but for a last
// block whose rewrite in place failed after overwriting some of its bytes).
std::int32_t TQDBCompressedBLOBStream::Append(const std::uint8_t* Data, std::int32_t Count) {
  std::int32_t done = 0;
  // With blocks of 524288 bytes and a value of 600000, partial is 75712 and the last block has
  // room for 448576 more. Appending 500000 bytes puts 448576 there and the remaining 51424 in a
  // new block.
  const auto partial = static_cast<std::int32_t>(FPosition % ValueBlockSize());
  if (partial > 0) {
    const std::int64_t last = FHeaders.ItemCount() - 1;
    done = std::min(Count, ValueBlockSize() - partial);
    TQDBMemoryBlock block(partial + done);
    {
      // The inner scope releases the old block before the merged one is compressed, so the two are
      // not held in memory longer than needed.
      const THeapBuffer old = DecompressBlock(last);
      std::memcpy(block.Data(), old.Data(), std::min(partial, FHeaders.Items(last).UncompressedSize));
    }
    std::memcpy(block.Data() + partial, Data, done);
    // The merged block goes back to its old position; as it is the last one, a longer compressed
    // form overwrites no other block of the value.
    WriteBlock(last, block.Data(), partial + done, FHeaders.Positions(last));
    Appended(done);
  }
  // The end is worked out after the rewrite above, which may have changed the last block's
  // compressed length.
  if (done < Count) SeekHolding(EndOfBlocks(), 10102);
  while (done < Count) {
    const std::int32_t n = std::min(Count - done, ValueBlockSize());
    // A finished WriteBlock leaves the holding stream just past its bytes, which is where the next
    // header belongs.
    WriteBlock(FHeaders.ItemCount(), Data + done, n, FCompressedStream.Position());
    done += n;
    Appended(n);
  }
  return done;
}

// Call this after WriteBlock has put the block in the list, because HoldsBlocks takes the block
// count from there.
void TQDBCompressedBLOBStream::Appended(std::int32_t Count) {
  FPosition += Count;
  HoldsBlocks(FUncompressedSize + Count);
}

// The value is cut to its first Count blocks, all of them whole.
void TQDBCompressedBLOBStream::KeepBlocks(std::int64_t Count) {
  FHeaders.SetSize(Count);
  HoldsBlocks(Count * ValueBlockSize());
}

// Sets the size here and in the descriptor, and the block count from the header list, so the list
// must be brought up to date first.
void TQDBCompressedBLOBStream::HoldsBlocks(std::int64_t Size) {
  FUncompressedSize = Size;
  FBLOBDescriptor.UncompressedSize = Size;
  FBLOBDescriptor.NumBlocks = FHeaders.ItemCount();
}

// Grows the value by writing zeros through its own Write, which raises FUncompressedSize with each
// chunk and so ends the loop.
void TQDBCompressedBLOBStream::ExtendWithZeros(std::int64_t NewSize) {
  // At exactly the end, Write goes straight to Append; a position beyond it would lead back
  // through ExtendToPosition to this method.
  FPosition = FUncompressedSize;
  const std::int64_t extension = NewSize - FUncompressedSize;
  if (extension <= 0)
    throw EQDBException(10098, "Invalid extension size. NewSize = %d, UncompressedSize = %d, ExtensionSize = %d",
                        {NewSize, FUncompressedSize, extension});
  const TQDBMemoryBlock zeros(std::min<std::int64_t>(ValueBlockSize(), extension));
  while (FUncompressedSize < NewSize) {
    const auto chunk = static_cast<std::int32_t>(std::min<std::int64_t>(ValueBlockSize(), NewSize - FUncompressedSize));
    WriteStreamExact(zeros.Data(), chunk, *this, 10097);
  }
}

// Fills the gap left by a seek past the end. With a value of 1000 bytes and position 1500, SetSize
// adds 500 zeros, and size and position both end at 1500, where Append can start.
void TQDBCompressedBLOBStream::ExtendToPosition() {
  // The target is saved because extending the value moves FPosition.
  const std::int64_t target = FPosition;
  FPosition = 0;
  SetSize(target);
  Seek(target, plat::TSeekOrigin::soBeginning);
  if (FPosition != target)
    throw EQDBException(10091, "Cannot set stream position to %d. Position = %d, Size = %d",
                        {target, FPosition, FUncompressedSize});
  if (FUncompressedSize != target)
    throw EQDBException(10092, "Invalid stream size = %d. Should be = %d", {FUncompressedSize, target});
}

// Keeps the whole blocks below NewSize; a partial block left at the end is
// recompressed to its remaining bytes and written where the holding stream is cut.
// Cut at a block boundary, the holding stream keeps its length: the bytes after the
// last block are no longer part of the value. Should the partial block fail to be
// written, the value holds the whole blocks.
void TQDBCompressedBLOBStream::TruncateBlocks(std::int64_t NewSize) {
  // Cutting to 600000 bytes with blocks of 524288 gives one whole block and a rest of 75712, taken
  // from the front of block 1.
  const std::int64_t whole = NewSize / ValueBlockSize();
  const auto rest = static_cast<std::int32_t>(NewSize % ValueBlockSize());
  TQDBCompressedStreamBlockHeader header;
  THeapBuffer compressed;
  // The shortened block is prepared before anything is cut: the cut removes its stored bytes, and
  // an error up to here leaves the value unchanged.
  if (rest > 0) {
    const THeapBuffer block = DecompressBlock(whole);
    compressed = CompressBlock(block.Data(), rest, header);
  }
  // Read this before KeepBlocks, which drops the block's entry from the list.
  const std::int64_t position = rest > 0 ? FHeaders.Positions(whole) : 0;
  KeepBlocks(whole);
  if (rest == 0) return;

  // The holding stream loses everything from the old block's header onwards, and the shortened
  // block is then written at the new end.
  FCompressedStream.SetSize(position);
  const std::int64_t size = FCompressedStream.Size();
  if (size != position) throw EQDBException(10093, "Invalid stream size = %d. Should be = %d", {size, position});
  const std::int64_t end = FCompressedStream.Seek(0, plat::TSeekOrigin::soEnd);
  if (end != size)
    throw EQDBException(10094, "Cannot set stream position to %d. Position = %d, Size = %d", {size, end, size});
  std::uint8_t stored[kBlockHeaderSize];
  header.SaveTo(stored);
  if (FCompressedStream.Write(stored, kBlockHeaderSize) != kBlockHeaderSize) throw EQDBException(10095, "Error writing to stream");
  if (FCompressedStream.Write(compressed.Data(), header.CompressedSize) != header.CompressedSize)
    throw EQDBException(10096, "Error writing to stream");
  // Only after both writes succeed does the value count the partial block; until then it holds
  // just the whole ones.
  FHeaders.AppendItem(header, end);
  HoldsBlocks(NewSize);
}

// A negative size counts as 0. Growing a compressed value adds zeros and shrinking it goes through
// TruncateBlocks, while an uncompressed value just resizes the holding stream, start position
// included.
void TQDBCompressedBLOBStream::SetSize(std::int64_t NewSize) {
  NewSize = std::max<std::int64_t>(NewSize, 0);
  if (!Compressed())
    FCompressedStream.SetSize(FStartPosition + NewSize);
  else if (NewSize > FUncompressedSize)
    ExtendWithZeros(NewSize);
  else if (NewSize < FUncompressedSize)
    TruncateBlocks(NewSize);
  FUncompressedSize = NewSize;
  FBLOBDescriptor.UncompressedSize = NewSize;
  // Extending leaves the position at the new end, and shrinking pulls it back only if it lay
  // beyond.
  if (FPosition > NewSize) FPosition = NewSize;
  if (!Compressed()) FCompressedStream.SetPosition(FStartPosition + FPosition);
}

// For a compressed value only FPosition changes: a negative target becomes 0, and one past the end
// is kept until a Write fills the gap. Seeking -10 from the end of 1000 bytes gives 990.
std::int64_t TQDBCompressedBLOBStream::Seek(std::int64_t Offset, plat::TSeekOrigin Origin) {
  const std::int64_t base = Origin == plat::TSeekOrigin::soBeginning ? 0
                            : Origin == plat::TSeekOrigin::soCurrent ? FPosition
                                                                     : FUncompressedSize;
  std::int64_t target, holdingTarget;
  if (__builtin_add_overflow(base, Offset, &target)) return FPosition;  // no such position: stay
  if (Compressed()) {
    FPosition = std::max<std::int64_t>(target, 0);
  } else if (!__builtin_add_overflow(FStartPosition, target, &holdingTarget)) {
    FCompressedStream.SetPosition(holdingTarget);
    // The holding stream has the last word on where it stands, so the position is read back rather
    // than assumed.
    FPosition = FCompressedStream.Position() - FStartPosition;
  }
  return FPosition;
}

// The share of bytes saved, in percent: 4000 bytes stored as 1000 give 75. Block headers are not
// counted, and blocks that grew in compression can make the result negative. Uncompressed and
// empty values give 0, which also avoids dividing by zero.
double TQDBCompressedBLOBStream::CompressionRate() const {
  if (!Compressed() || FUncompressedSize <= 0) return 0;
  std::int64_t compressed = 0;
  for (std::int64_t i = 0; i < FHeaders.ItemCount(); ++i) compressed += FHeaders.Items(i).CompressedSize;
  return (1 - static_cast<double>(compressed) / static_cast<double>(FUncompressedSize)) * 100;
}

}  // namespace qdb
