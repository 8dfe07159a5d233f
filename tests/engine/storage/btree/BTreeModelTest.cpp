#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>

#include "tests/engine/storage/btree/IntKeyRef.h"
#include "tests/engine/storage/btree/TreeModelCheck.h"

namespace qdb {
namespace {

using test::IntKeyRef;
using test::KeyModel;
using test::ModelRounds;
using test::TreeModelCheck;

// Nullable integers: a few dozen values (duplicates galore), NULL and the extremes.
class IntModel : public KeyModel {
public:
  IntModel() {
    FValues = {std::nullopt, INT_MIN, INT_MAX, -1, 0, 1};
    for (int i = 0; i < 40; ++i) FValues.push_back(i * 7919 - 150000);
  }
  TQDBBTreeKeyRef& KeyRef() override { return FKeyRef; }
  int PoolSize() const override { return int(FValues.size()); }
  int Rank(int Value) const override {
    const auto v = FValues[Value];
    return v ? int(std::count_if(FValues.begin(), FValues.end(), [&](auto w) { return w && *w < *v; })) + 1 : 0;
  }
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
      if (pageSize == 512) {
        EXPECT_GT(check.MaxPages, 51u) << "the tree never reached three levels";
      }
    }
  }
}

}  // namespace
}  // namespace qdb
