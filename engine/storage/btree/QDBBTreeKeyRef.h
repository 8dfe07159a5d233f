#pragma once
// TQDBBTreeKeyRef: what a B-tree knows of its keys: their sizes, the size of a leaf
// entry's reference, and how two keys compare. The tree stores keys as opaque byte
// strings of ShortKeySize bytes and asks its key reference to order them.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/types/QDBFieldTypes.h"

namespace qdb {

// One column of a key.
struct TQDBKeyPart {
  std::int32_t OffsetInShortKeyBuffer = 0;
  std::int32_t OffsetInFullKeyBuffer = 0;
  std::int32_t OffsetInRecordBuffer = 0;
  std::int32_t FieldNo = 0;
  std::int32_t ShortSize = 0;
  std::int32_t FullSize = 0;
  std::int32_t AddedSize = 0;
  TQDBBaseFieldType DataType = bftUnknown;
  bool Descending = false;
  bool CaseInsensitive = false;
};

class TQDBBTreeKeyRef {
public:
  TQDBBTreeKeyRef() = default;
  TQDBBTreeKeyRef(const TQDBBTreeKeyRef&) = delete;
  TQDBBTreeKeyRef& operator=(const TQDBBTreeKeyRef&) = delete;
  virtual ~TQDBBTreeKeyRef() = default;

  std::int32_t PartCount() const { return std::int32_t(Parts.size()); }
  virtual void SetKeyPartCount(std::int32_t Value) { Parts.resize(Value); }
  std::int32_t ShortKeySize() const { return FShortKeySize; }
  std::int32_t FullKeySize() const { return FFullKeySize; }
  std::uint16_t ReferenceSize() const { return FReferenceSize; }
  void SetReferenceSize(std::uint16_t Value) { FReferenceSize = Value; }
  bool KeyIsReference() const { return FKeyIsReference; }
  std::int32_t CompareFieldCount() const { return FCompareFieldCount; }
  void SetCompareFieldCount(std::int32_t Value) { FCompareFieldCount = Value; }
  // Whether a part keeps only the start of its values (short and full keys differ).
  bool HasTruncatedParts() const { return FShortKeySize != FFullKeySize; }
  // Whether the last search of a leaf ended after its last entry: keys that come in
  // ascending order keep it set, keys in no order rarely. It only decides whether a
  // search first tries the end of a page, never where a search ends.
  bool LastLeafSearchAtEnd() const { return FLastLeafSearchAtEnd; }
  void SetLastLeafSearchAtEnd(bool Value) { FLastLeafSearchAtEnd = Value; }

  // Zero-filled key buffers from the engine memory manager.
  std::uint8_t* AllocShortKeyBuffer() const;
  std::uint8_t* AllocFullKeyBuffer() const;
  static void FreeAndNilKeyBuffer(std::uint8_t*& Buffer);

  // Two references of Size bytes: record identifiers (6 bytes) by page number and then
  // item number, anything else as unsigned bytes. -1, 0 or 1.
  static int CompareReferences(const std::uint8_t* Reference1, const std::uint8_t* Reference2, std::int32_t Size);

  // -1, 0 or 1. The references (or nil) name the records the keys belong to, read
  // under SessionID when a truncated part needs the whole values (MayUseFullKeys).
  virtual int CompareShortKeys(const std::uint8_t* KeyBuffer1, const std::uint8_t* KeyBuffer2, bool MayUseFullKeys,
                               std::int32_t SessionID, const std::uint8_t* Reference1,
                               const std::uint8_t* Reference2) = 0;
  virtual int CompareFullKeys(const std::uint8_t* KeyBuffer1, const std::uint8_t* KeyBuffer2) = 0;

  // The most key bytes for which two node entries fit one page's data part.
  static std::int32_t MaxShortKeySize(std::int32_t PageDataSize);
  // Refuses a key too large for pages of PageDataSize bytes (20035), naming the index.
  void CheckKeyFitsPage(std::int32_t PageDataSize) const;

protected:
  // The name the errors about this tree's keys give.
  virtual std::string KeyOwnerName() const = 0;

  std::int32_t FShortKeySize = 0;
  std::int32_t FFullKeySize = 0;
  std::uint16_t FReferenceSize = 0;
  bool FKeyIsReference = false;
  std::int32_t FCompareFieldCount = 0;
  bool FLastLeafSearchAtEnd = true;

public:
  std::vector<TQDBKeyPart> Parts;
};

// A key buffer of the engine memory manager, released when it goes out of scope.
class TQDBKeyBuffer {
public:
  explicit TQDBKeyBuffer(std::uint8_t* Buffer) : FBuffer(Buffer) {}
  TQDBKeyBuffer(const TQDBKeyBuffer&) = delete;
  TQDBKeyBuffer& operator=(const TQDBKeyBuffer&) = delete;
  ~TQDBKeyBuffer() { TQDBBTreeKeyRef::FreeAndNilKeyBuffer(FBuffer); }
  std::uint8_t* Get() const { return FBuffer; }

private:
  std::uint8_t* FBuffer;
};

}  // namespace qdb
