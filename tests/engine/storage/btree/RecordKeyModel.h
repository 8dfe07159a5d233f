#pragma once
// RecordKeyModel: keys of record key references over a KeyTable, for the model check:
// every key is made from a record buffer that is also stored under its reference, so
// that ties of cut text are settled by the whole values as in a table. The expected
// order of the pool's values comes from the values themselves: NULL first, numbers by
// value, text through the collator, per column, descending columns reversed.

#include <algorithm>
#include <numeric>
#include <string>
#include <variant>
#include <vector>

#include "engine/storage/btree/QDBRecordKeyRef.h"
#include "platform/text/Collator.h"
#include "tests/engine/storage/btree/KeyTable.h"
#include "tests/engine/storage/btree/TreeModelCheck.h"

namespace qdb::test {

class RecordKeyModel : public KeyModel {
public:
  using TRow = std::vector<TestValue>;

  RecordKeyModel(std::initializer_list<KeyColumn> Columns, std::initializer_list<IndexKeyColumn> IndexColumns,
                 std::vector<TRow> Pool)
      : FTable(Columns), FIndexColumns(IndexColumns), FPool(std::move(Pool)) {
    FKeyRef.Assign(*MakeIndexDef("MODEL", IndexColumns), &FTable);
    FKeyRef.SetReferenceSize(6);
    RankPool();
  }

  TQDBBTreeKeyRef& KeyRef() override { return FKeyRef; }
  int PoolSize() const override { return int(FPool.size()); }
  int Rank(int Value) const override { return FRanks[Value]; }
  std::vector<std::uint8_t> StoredKey(int Value, const std::vector<std::uint8_t>& Reference) override {
    auto& record = FTable.Records[{GetLittleEndian<std::int32_t>(Reference.data()),
                                   GetLittleEndian<std::uint16_t>(Reference.data() + 4)}];
    record = Record(Value);
    return KeyOf(record);
  }
  std::vector<std::uint8_t> SearchKey(int Value) override {
    FSearchRecord = Record(Value);
    return KeyOf(FSearchRecord);
  }
  std::string Describe(int Value) const override { return "pool value " + std::to_string(Value); }

private:
  std::vector<std::uint8_t> Record(int Value) const {
    std::vector<std::uint8_t> record(FTable.FieldDefs().GetMemoryRecordBufferSize(), 0);
    for (std::size_t i = 0; i < FPool[Value].size(); ++i) FTable.Put(record.data(), std::int32_t(i), FPool[Value][i]);
    return record;
  }
  std::vector<std::uint8_t> KeyOf(const std::vector<std::uint8_t>& Record) {
    std::vector<std::uint8_t> key(FKeyRef.ShortKeySize());
    FKeyRef.MakeShortKeyFromRecordBuffer(Record.data(), key.data());
    return key;
  }

  static int CompareValue(const TestValue& a, const TestValue& b, bool CaseInsensitive) {
    if (a.index() == 0 || b.index() == 0) return int(b.index() == 0) - int(a.index() == 0);
    if (const auto* x = std::get_if<std::int64_t>(&a)) {
      const std::int64_t y = std::get<std::int64_t>(b);
      return *x == y ? 0 : (*x < y ? -1 : 1);
    }
    const plat::Collator& collator = plat::Collator::Instance();
    if (const auto* x = std::get_if<std::string>(&a)) return collator.Compare(*x, std::get<std::string>(b), CaseInsensitive);
    return collator.Compare(std::get<std::u16string>(a), std::get<std::u16string>(b), CaseInsensitive);
  }
  int CompareRows(const TRow& a, const TRow& b) const {
    for (std::size_t i = 0; i < FIndexColumns.size(); ++i) {
      const int c = CompareValue(a[i], b[i], FIndexColumns[i].CaseInsensitive);
      if (c != 0) return FIndexColumns[i].Descending ? -c : c;
    }
    return 0;
  }
  void RankPool() {
    std::vector<int> order(FPool.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return CompareRows(FPool[a], FPool[b]) < 0; });
    FRanks.assign(FPool.size(), 0);
    for (std::size_t i = 1; i < order.size(); ++i)
      FRanks[order[i]] = FRanks[order[i - 1]] + (CompareRows(FPool[order[i - 1]], FPool[order[i]]) != 0);
  }

  KeyTable FTable;
  std::vector<IndexKeyColumn> FIndexColumns;
  std::vector<TRow> FPool;
  std::vector<int> FRanks;
  TQDBRecordKeyRef FKeyRef;
  std::vector<std::uint8_t> FSearchRecord;
};

}  // namespace qdb::test
