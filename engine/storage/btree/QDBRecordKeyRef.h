#pragma once
// TQDBRecordKeyRef: the keys of a table index, built from the index columns of a
// record buffer and compared column by column: descending and case-insensitive
// columns, NULLs first, prefix (partial) comparison, and character columns cut to
// their most indexed bytes, whose ties are settled by the whole values read from the
// records.
//
// A short key (stored in the pages) holds per column a null flag (1 = NULL), then the
// column's memory value, cut for a truncated column to its first MaxIndexedSize bytes
// (whole UTF-16 units for wide text) followed by two zero bytes. A full key (in memory
// only) holds the flag and the whole memory value. Text compares through the pinned
// collator: the key order is part of the stored format.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/values/QDBValueView.h"
#include "engine/storage/btree/QDBBTreeKeyRef.h"

namespace qdb {

class TQDBIndexDef;
class TQDBRecordSource;

class TQDBRecordKeyRef : public TQDBBTreeKeyRef {
public:
  TQDBRecordKeyRef() = default;

  void SetKeyPartCount(std::int32_t Value) override;

  // The parts of the index's columns over the record source's fields: 20044 without a
  // record source, 20043 for a column without its field, 20295 for a BLOB column.
  void Assign(const TQDBIndexDef& IndexDef, TQDBRecordSource* RecordSource);

  void MakeShortKeyFromRecordBuffer(const std::uint8_t* RecordBuffer, std::uint8_t* KeyBuffer);
  void MakeFullKeyFromRecordBuffer(const std::uint8_t* RecordBuffer, std::uint8_t* KeyBuffer) const;
  // With PartialCompare, text columns compare only as many characters as the record's
  // value has (a prefix search); without, whole values.
  void SetPartialCompare(const std::uint8_t* RecordBuffer, bool PartialCompare);
  bool IsPartialCompare() const;
  // While set, prefix comparison weighs base letters only. The exact prefix rule is
  // not monotone in key order under the collation (abc < Abc < abd < Abd: the keys
  // beginning with "Ab" are no run); base letters are, so a search locates the run with
  // them and tests each entry with the exact rule.
  void SetPrefixByBaseLetters(bool Value) { FPrefixByBaseLetters = Value; }

  int CompareShortKeys(const std::uint8_t* KeyBuffer1, const std::uint8_t* KeyBuffer2, bool MayUseFullKeys,
                       std::int32_t SessionID, const std::uint8_t* Reference1,
                       const std::uint8_t* Reference2) override;
  int CompareFullKeys(const std::uint8_t* KeyBuffer1, const std::uint8_t* KeyBuffer2) override;

protected:
  std::string KeyOwnerName() const override { return FIndexName; }

private:
  // The full key of the record Reference names, read under SessionID (20170 when the
  // record cannot be read).
  void MakeFullKeyFromRecordID(const std::uint8_t* Reference, std::uint8_t* KeyBuffer, std::int32_t SessionID);
  // Whether a truncated part of a short key fills its width (its value may go on).
  static bool FillsTruncatedWidth(const TQDBKeyPart& Part, const std::uint8_t* KeyBuffer);
  // One part's values in a key: by the compare length and case rule, or with
  // FPrefixByBaseLetters by the base letters of a prefix.
  int ComparePart(std::int32_t PartNo, const TQDBValueView& Value1, const TQDBValueView& Value2,
                  std::int32_t CompareLength) const;
  // Short keys of integer parts only, compared in their stored form: NULLs first, then
  // the values, as ComparePart orders them.
  int CompareIntegerKeys(const std::uint8_t* KeyBuffer1, const std::uint8_t* KeyBuffer2) const;
  // The full keys of the two sides decide a tie of a truncated part.
  int CompareByFullKeys(std::int32_t SessionID, const std::uint8_t* Reference1, const std::uint8_t* Reference2);

  const std::uint8_t* LRecordBuffer = nullptr;
  TQDBRecordSource* LRecordSource = nullptr;
  std::vector<std::int32_t> FCompareLengths;
  bool FPrefixByBaseLetters = false;
  // Every part is an integer held at its full width: no text, cut or partial rule applies.
  bool FIntegerKey = false;
  std::string FIndexName;
};

// The short key of a record buffer for one search or change: on the stack when it is
// small, as most keys are, else from the engine memory manager.
class TQDBRecordShortKey {
public:
  TQDBRecordShortKey(TQDBRecordKeyRef& KeyRef, const std::uint8_t* RecordBuffer)
      : FHeap(KeyRef.ShortKeySize() > kInlineSize ? KeyRef.AllocShortKeyBuffer() : nullptr) {
    KeyRef.MakeShortKeyFromRecordBuffer(RecordBuffer, Get());
  }
  TQDBRecordShortKey(const TQDBRecordShortKey&) = delete;
  TQDBRecordShortKey& operator=(const TQDBRecordShortKey&) = delete;

  std::uint8_t* Get() const { return FHeap.Get() != nullptr ? FHeap.Get() : FInline; }

private:
  static constexpr std::int32_t kInlineSize = 64;
  mutable std::uint8_t FInline[kInlineSize];
  TQDBKeyBuffer FHeap;
};

}  // namespace qdb
