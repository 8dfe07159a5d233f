// A cursor stepping along an index one record at a time while another cursor changes
// the table between its steps: rows added around it (splitting the leaf it stands on),
// the rows ahead of it and its own row removed, its own row stored anew. Every step
// must land on the row a fresh search would find: the nearest name beyond the last one
// read, in either direction.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include "tests/engine/storage/memory/MemoryTableFixture.h"

namespace qdb::test {
namespace {

class IndexSteppingTest : public ::testing::Test, public MemoryTableFixture {
protected:
  static std::string NameOf(std::int32_t Code) {
    char name[16];
    std::snprintf(name, sizeof name, "N%06d", Code);
    return name;
  }
  void Add(TestCursor& Writer, std::int32_t Code) {
    ASSERT_TRUE(InsertRecipe(Writer, NameOf(Code), Code));
    Model.insert(Code);
  }
  void Remove(TestCursor& Writer, std::int32_t Code) {
    Seek(Writer, Code);
    Writer.InternalDelete();
    ASSERT_EQ(Writer.FErrorCode, 0);
    Model.erase(Code);
  }
  // The code the next step should reach from Current, or -1 past the end.
  std::int32_t Expected(std::int32_t Current, bool Forward) const {
    if (Forward) {
      const auto next = Model.upper_bound(Current);
      return next == Model.end() ? -1 : *next;
    }
    const auto next = Model.lower_bound(Current);
    return next == Model.begin() ? -1 : *std::prev(next);
  }

  // Walks the whole index by Name one step at a time; after each of the first steps the
  // writer makes one change of a seeded random choice next to the reader's row (or
  // none), so that the walk still comes to an end.
  void Walk(bool Forward) {
    TestCursor& writer = CreateRecipes();
    for (std::int32_t code = 0; code < 300000; code += 1000) Add(writer, code);
    TestCursor& reader = OpenCursor(Other);
    reader.SetIndexName("ByName");
    std::mt19937 random(Forward ? 17 : 29);
    Forward ? reader.InternalFirst() : reader.InternalLast();
    const std::int32_t ahead = Forward ? 1 : -1;
    std::int32_t current = Forward ? -1 : 1000000;
    for (int step = 0;; ++step) {
      const std::int32_t expected = Expected(current, Forward);
      const TQDBGetRecordResult result = reader.GetRecordBuffer(Forward ? grmNext : grmPrior);
      if (expected == -1) {
        EXPECT_EQ(result, Forward ? grrEOF : grrBOF);
        return;
      }
      ASSERT_EQ(result, grrOK) << "step " << step;
      ASSERT_EQ(GetText(reader, fName), NameOf(expected)) << "step " << step;
      current = expected;
      switch (step < kChangingSteps ? random() % 10 : 9) {
        case 0:  // runs of rows right ahead and right behind: the leaf splits
        case 1:
          for (std::int32_t i = 1; i <= 40; ++i) {
            const std::int32_t code = current + (random() % 2 ? ahead : -ahead) * i;
            if (code >= 0 && !Model.count(code)) Add(writer, code);
          }
          break;
        case 2:  // the next rows
          for (int i = 0; i < 3; ++i)
            if (const std::int32_t next = Expected(current, Forward); next != -1) Remove(writer, next);
          break;
        case 3:  // the reader's own row
          Remove(writer, current);
          break;
        case 4:  // the reader's own row, stored anew (same name, another record)
          Remove(writer, current);
          Add(writer, current);
          break;
        default: break;  // a plain step
      }
      if (HasFatalFailure()) return;
    }
  }

  static constexpr int kChangingSteps = 100;
  std::set<std::int32_t> Model;
};

TEST_F(IndexSteppingTest, StepsForwardFindTheNextRowAfterChangesBetweenSteps) { Walk(true); }

TEST_F(IndexSteppingTest, StepsBackwardFindThePriorRowAfterChangesBetweenSteps) { Walk(false); }

}  // namespace
}  // namespace qdb::test
