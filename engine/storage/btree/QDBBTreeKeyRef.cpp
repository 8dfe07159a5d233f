/*
 * Sizes, orders and limits the byte-string keys of a tree. Buffers come from the engine memory
 * manager and go back through FreeAndNilKeyBuffer, which also accepts a pointer that is already
 * null. CompareReferences breaks ties between equal keys, and CheckKeyFitsPage applies the limit
 * that MaxShortKeySize derives from the page size.
 */
#include "engine/storage/btree/QDBBTreeKeyRef.h"

#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryManager.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/foundation/streams/LittleEndian.h"

namespace qdb {

namespace {

// The node entry of a B-tree: the key and a 4-byte child page number; the page's
// B-tree header takes 18 bytes.
constexpr std::int32_t kNodeReferenceSize = 4;
constexpr std::int32_t kTreePageHeaderSize = 18;

// A size of zero, which a key reference has until its sizes are set, still asks for one byte.
std::uint8_t* AllocKeyBuffer(std::int32_t Size) {
  return static_cast<std::uint8_t*>(MemoryManager.AllocMem(Size > 0 ? Size : 1));
}

}  // namespace

std::uint8_t* TQDBBTreeKeyRef::AllocShortKeyBuffer() const { return AllocKeyBuffer(FShortKeySize); }

std::uint8_t* TQDBBTreeKeyRef::AllocFullKeyBuffer() const { return AllocKeyBuffer(FFullKeySize); }

void TQDBBTreeKeyRef::FreeAndNilKeyBuffer(std::uint8_t*& Buffer) {
  if (Buffer != nullptr) MemoryManager.FreeAndNillMem(Buffer);
}

int TQDBBTreeKeyRef::CompareReferences(const std::uint8_t* Reference1, const std::uint8_t* Reference2,
                                       std::int32_t Size) {
  // Little-endian bytes do not order as numbers: page 256 is stored as 00 01 00 00 and page 1 as
  // 01 00 00 00, so memcmp would put 256 first.
  if (Size == 6) {
    const std::int32_t page1 = GetLittleEndian<std::int32_t>(Reference1), page2 = GetLittleEndian<std::int32_t>(Reference2);
    if (page1 != page2) return page1 < page2 ? -1 : 1;
    const std::uint16_t item1 = GetLittleEndian<std::uint16_t>(Reference1 + 4), item2 = GetLittleEndian<std::uint16_t>(Reference2 + 4);
    return item1 == item2 ? 0 : (item1 < item2 ? -1 : 1);
  }
  const int c = std::memcmp(Reference1, Reference2, Size);
  return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

std::int32_t TQDBBTreeKeyRef::MaxShortKeySize(std::int32_t PageDataSize) {
  // With 4096 data bytes: (4096 - 18) / 2 - 4 = 2035, and two entries of 2035 + 4 bytes plus the
  // header fill the 4096 exactly.
  return (PageDataSize - kTreePageHeaderSize) / 2 - kNodeReferenceSize;
}

void TQDBBTreeKeyRef::CheckKeyFitsPage(std::int32_t PageDataSize) const {
  const std::int32_t limit = MaxShortKeySize(PageDataSize);
  if (FShortKeySize > limit)
    throw EQDBException(OwnErrorCode::IndexKeyTooLarge,
                        "The key of index '%s' takes %d bytes; pages of this database hold keys of at most %d bytes",
                        {KeyOwnerName(), FShortKeySize, limit});
}

}  // namespace qdb
