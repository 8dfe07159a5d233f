#pragma once
// TQDBPageKeyRef: the key of the page indexes: a page number (signed 32-bit, no null
// flag); a leaf entry's reference is an unsigned 16-bit value.

#include "engine/storage/btree/QDBBTreeKeyRef.h"

namespace qdb {

class TQDBPageKeyRef : public TQDBBTreeKeyRef {
public:
  TQDBPageKeyRef();

  int CompareShortKeys(const std::uint8_t* KeyBuffer1, const std::uint8_t* KeyBuffer2, bool MayUseFullKeys,
                       std::int32_t SessionID, const std::uint8_t* Reference1, const std::uint8_t* Reference2) override;
  int CompareFullKeys(const std::uint8_t* KeyBuffer1, const std::uint8_t* KeyBuffer2) override;

protected:
  std::string KeyOwnerName() const override { return "page index"; }
};

}  // namespace qdb
