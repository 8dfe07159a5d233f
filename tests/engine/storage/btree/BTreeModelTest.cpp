/*
 * Tests the tree with pseudo-random operations against models of its keys. A model holds a pool of
 * values; TreeModelCheck gets the model with a page size and a seed, and Run carries out the
 * rounds. IntModel spells out the model for nullable integers, while RecordKeyModel is built from
 * columns, key fields and rows. Seeds are fixed, and the traces name the page size and seed or the
 * key width, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>

#include "tests/engine/storage/btree/IntKeyRef.h"
#include "tests/engine/storage/btree/RecordKeyModel.h"
#include "tests/engine/storage/btree/TreeModelCheck.h"

namespace qdb {
namespace {

using test::IntKeyRef;
using test::RecordKeyModel;
using test::TestValue;
using TRow = RecordKeyModel::TRow;
using test::KeyModel;
using test::ModelRounds;
using test::TreeModelCheck;

// Nullable integers: a few dozen values (duplicates galore), NULL and the extremes.
class IntModel : public KeyModel {
public:
  IntModel() {
    FValues = {std::nullopt, INT_MIN, INT_MAX, -1, 0, 1};
    // Runs from -150000 to 158841 in steps of 7919, so both signs occur and no value repeats one
    // of the six above. The pool has 46 values.
    for (int i = 0; i < 40; ++i) FValues.push_back(i * 7919 - 150000);
  }
  TQDBBTreeKeyRef& KeyRef() override { return FKeyRef; }
  int PoolSize() const override { return int(FValues.size()); }
  int Rank(int Value) const override {
    const auto v = FValues[Value];
    // One more than the number of smaller non-NULL values, which leaves rank 0 for NULL, ahead of
    // all others. INT_MIN gets 1; -1 has INT_MIN and 19 negative steps below it and gets 21.
    return v ? int(std::count_if(FValues.begin(), FValues.end(), [&](auto w) { return w && *w < *v; })) + 1 : 0;
  }
  // An integer key does not depend on the record, so the second argument is ignored and the stored
  // bytes equal those searched for.
  std::vector<std::uint8_t> StoredKey(int Value, const std::vector<std::uint8_t>&) override {
    return IntKeyRef::Key(FValues[Value]);
  }
  std::vector<std::uint8_t> SearchKey(int Value) override { return IntKeyRef::Key(FValues[Value]); }
  std::string Describe(int Value) const override {
    return FValues[Value] ? std::to_string(*FValues[Value]) : "NULL";
  }

private:
  IntKeyRef FKeyRef;
  std::vector<std::optional<std::int32_t>> FValues;
};

TEST(BTreeModelTest, IntegerKeysOnSmallAndLargePages) {
  for (const std::int32_t pageSize : {512, 4096}) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE("page size " + std::to_string(pageSize) + ", seed " + std::to_string(seed));
      IntModel model;
      TreeModelCheck check(model, pageSize, seed);
      check.Run(ModelRounds(8), pageSize == 512 ? 1200 : 1500);
      // Depth is asked for only on small pages; the run on 4096 bytes makes no claim about levels.
      if (pageSize == 512) {
        EXPECT_GT(check.MaxPages, 51u) << "the tree never reached three levels";
      }
    }
  }
}

// Words that share prefixes, differ in case and in letters the collation weighs
// lightly (Windows-1251 text: \xB8 is ё, \xE5 is е).
std::vector<std::string> Words() {
  // "abcdefghij" and "abcdefghik" differ only in the tenth character, so a key cut to four
  // characters cannot tell them apart.
  return {"abc",       "Abc",        "ABC",        "abd",         "Abd",       "ab",         "a",
          "ABCDx",     "ABCDy",      "ABCD",       "ABCDxyz",     "ABCDyzz",   "abcdefghij", "abcdefghik",
          "\xB8\xE6",  "\xE5\xE6",   "\xA8\xC6",   "\xE5\xE6\xE8", "zebra",     "Zebra",      "zz"};
}

void RunRecordModel(RecordKeyModel& Model, std::int32_t PageSize, int Batches, int Operations) {
  // Each seed gets a new check, but the model is passed by reference and serves all of them.
  for (const std::uint32_t seed : {11u, 12u}) {
    SCOPED_TRACE("page size " + std::to_string(PageSize) + ", seed " + std::to_string(seed));
    TreeModelCheck check(Model, PageSize, seed);
    check.Run(ModelRounds(Batches), Operations);
  }
}

TEST(BTreeModelTest, RecordKeysOfEveryKind) {
  const TestValue null;
  std::vector<TRow> largeints{TRow{null}}, integers{TRow{null}}, words{TRow{null}}, wides{TRow{null}}, pairs;
  // The ends are 20000000140 and its negative, beyond 32 bits, so a comparison of the low half
  // alone would give a wrong order.
  for (std::int64_t i = -20; i <= 20; ++i) largeints.push_back({i * 1000000007LL});
  for (std::int64_t i = 0; i < 30; ++i) integers.push_back({i * 3 - 40});
  for (const std::string& word : Words()) words.push_back({word});
  for (const char16_t* word : {u"ёжик", u"ежик", u"Ёжик", u"ёжики", u"ёжикиx", u"ёжикиy", u"ёж", u"abcdefgh"})
    wides.push_back({std::u16string(word)});
  for (const char* word : {"ab", "ABC", "abd", "x"})
    for (std::int64_t i : {1, 2, 3}) pairs.push_back({std::string(word), i});
  // Each of these rows has NULL in just one column, so NULL is met both as the first and as the
  // second part of a key.
  pairs.push_back({null, std::int64_t(1)});
  pairs.push_back({std::string("ab"), null});

  struct Case {
    const char* Name;
    RecordKeyModel Model;
  };
  // Each model lists its columns (name, type, size), then its key fields (name, descending,
  // case-insensitive, cut length), then its rows. In "two columns" the words "ab", "ABC" and "abd"
  // all shrink to the same two letters without case, which leaves the order to the descending N.
  Case cases[] = {
      {"LARGEINT with NULLs", {{{"F", aftLargeint, 0}}, {{"F"}}, largeints}},
      {"descending INTEGER", {{{"F", aftInteger, 0}}, {{"F", true}}, integers}},
      {"case-insensitive VARCHAR", {{{"F", aftString, 12}}, {{"F", false, true}}, words}},
      {"cut VARCHAR", {{{"F", aftString, 30}}, {{"F", false, false, 4}}, words}},
      {"cut descending case-insensitive VARCHAR", {{{"F", aftString, 30}}, {{"F", true, true, 2}}, words}},
      {"cut WIDESTRING of odd size", {{{"F", aftWideString, 20}}, {{"F", false, false, 7}}, wides}},
      {"two columns", {{{"T", aftString, 10}, {"N", aftInteger, 0}}, {{"T", false, true, 2}, {"N", true}}, pairs}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const std::int32_t pageSize : {512, 4096}) RunRecordModel(c.Model, pageSize, 4, pageSize == 512 ? 300 : 600);
  }
}

// One CHAR column at every short key width up to the limit: odd widths whole, even
// widths cut.
TEST(BTreeModelTest, CharKeysOfEveryWidth) {
  const auto run = [&](std::int32_t PageSize, std::int32_t Width, int Operations) {
    SCOPED_TRACE("width " + std::to_string(Width));
    const bool cut = Width % 2 == 0;
    // A whole column holds Width - 2 characters: the values are cut to that.
    const std::size_t room = cut ? std::string::npos : std::size_t(Width - 2);
    std::vector<TRow> rows;
    for (const std::string& word : Words()) {
      // With 150 letters between its two copies, a word also yields a long value. Keys cut inside
      // that filling see only the first copy, while the short form of the word is added beside it.
      rows.push_back({(word + std::string(150, 'q') + word).substr(0, room)});
      rows.push_back({word.substr(0, room)});
    }
    // A whole column of width 101 is CHAR of 99 characters with no cut; width 100 is cut to 97
    // characters of a column of 2100. The column is far longer than any cut used here.
    RecordKeyModel model({{"C", aftChar, cut ? 2100 : Width - 2}}, {{"C", false, false, cut ? Width - 3 : 0}}, rows);
    // Confirms the arithmetic above, as otherwise the run could test another width than the trace
    // names. A failed ASSERT leaves only the lambda, which is why the first loop below asks
    // HasFailure.
    ASSERT_EQ(model.KeyRef().ShortKeySize(), Width);
    // The width is also the seed, so widths differ in their operations yet repeat exactly from run
    // to run.
    TreeModelCheck check(model, PageSize, std::uint32_t(Width));
    check.Run(ModelRounds(2), Operations);
  };
  for (std::int32_t width = 4; width <= 223 && !HasFailure(); ++width) run(512, width, 40);
  // The parity rule holds here too: 2014 is a cut key and 2015 a whole one, so both forms are
  // tried at the top of the list.
  for (std::int32_t width : {4, 101, 640, 1333, 2014, 2015}) run(4096, width, 60);
}

}  // namespace
}  // namespace qdb
