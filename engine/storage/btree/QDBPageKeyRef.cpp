/*
 * Orders the little-endian page numbers that key a page index: the constructor describes the key
 * as a single signed four-byte part, and both comparisons read it that way, the full one by
 * calling the short one.
 */
#include "engine/storage/btree/QDBPageKeyRef.h"

#include "engine/foundation/streams/LittleEndian.h"

namespace qdb {

TQDBPageKeyRef::TQDBPageKeyRef() {
  TQDBKeyPart part;
  part.ShortSize = 4;
  part.FullSize = 4;
  part.DataType = bftSignedInt32;
  Parts.push_back(part);
  FShortKeySize = 4;
  FFullKeySize = 4;
  FReferenceSize = 2;
  FCompareFieldCount = 1;
}

int TQDBPageKeyRef::CompareShortKeys(const std::uint8_t* KeyBuffer1, const std::uint8_t* KeyBuffer2, bool,
                                     std::int32_t, const std::uint8_t*, const std::uint8_t*) {
  const std::int32_t page1 = GetLittleEndian<std::int32_t>(KeyBuffer1);
  const std::int32_t page2 = GetLittleEndian<std::int32_t>(KeyBuffer2);
  // Compared rather than subtracted, since a difference such as 2147483647 - (-1) overflows the
  // signed type.
  return page1 == page2 ? 0 : (page1 < page2 ? -1 : 1);
}

int TQDBPageKeyRef::CompareFullKeys(const std::uint8_t* KeyBuffer1, const std::uint8_t* KeyBuffer2) {
  return CompareShortKeys(KeyBuffer1, KeyBuffer2, false, -1, nullptr, nullptr);
}

}  // namespace qdb
