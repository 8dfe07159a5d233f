#pragma once
// A recipe-like table driven through the local cursor and checked against a std::map
// of the rows it should hold: ID (autoincrement, primary index "idxID"), ParentID,
// Title (up to 100 characters, NOT NULL, index "idxTitle"), Rating and Picture (BLOB).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/text/Collator.h"
#include "tests/support/cursor/CursorTable.h"

namespace qdb::test {

enum RecipeColumn : std::int32_t { rcID, rcParentID, rcTitle, rcRating, rcPicture };

inline void CreateRecipeTable(TQDBLocalSession& Session, const std::string& Name) {
  CreateTable(Session, Name,
              {{"ID", aftAutoIncInteger},
               {"ParentID", aftInteger},
               {"Title", aftString, 100, true},
               {"Rating", aftInteger},
               {"Picture", aftBlob}},
              {{"idxID", {"ID"}, true, true}, {"idxTitle", {"Title"}}});
}

// Rows made from one seed: titles of lowercase words and digits (some repeated),
// pictures of 1 to 200 bytes of every value.
class RecipeGenerator {
public:
  Row Next(std::int64_t ParentID) {
    const std::string title = FTitles.size() > 10 && FRandom() % 16 == 0 ? FTitles[FRandom() % FTitles.size()]
                                                                         : NewTitle();
    FTitles.push_back(title);
    std::string picture(1 + FRandom() % 200, '\0');
    for (char& byte : picture) byte = static_cast<char>(FRandom() % 256);
    return {std::monostate{}, ParentID, title, static_cast<std::int64_t>(FRandom() % 5), picture};
  }

  std::string NewTitle() {
    static const char* const kWords[] = {"soup", "pie", "bread", "salad", "stew", "cake", "sauce", "fish"};
    std::string title = kWords[FRandom() % 8];
    const std::size_t length = 1 + FRandom() % 100;
    while (title.size() < length) title += (FRandom() % 3 == 0 ? ' ' : static_cast<char>('0' + FRandom() % 10));
    title.resize(length);
    return title;
  }

private:
  std::mt19937 FRandom{18};
  std::vector<std::string> FTitles;
};

// The table as it should be, by ID.
using RecipeModel = std::map<std::int64_t, Row>;

inline std::int64_t IDOf(const Row& Recipe) { return std::get<std::int64_t>(Recipe[rcID]); }
inline const std::string& TitleOf(const Row& Recipe) { return std::get<std::string>(Recipe[rcTitle]); }

// Every record the cursor shows in the order of Index ("" physical), from the first
// or the last on.
inline std::vector<Row> Walk(CursorTable& Table, const std::string& Index, bool Forward) {
  Table.UseIndex(Index);
  if (Forward)
    Table.First();
  else
    Table.Last();
  std::vector<Row> rows;
  while (Table.Read(Forward ? grmNext : grmPrior) == grrOK) rows.push_back(Table.CurrentRow());
  return rows;
}

// The walks both ways along Index give the model's rows, the backward one in reverse,
// each row as the model has it; along an index in its key order.
inline void ExpectWalksMatch(CursorTable& Table, const RecipeModel& Model, const std::string& Index) {
  SCOPED_TRACE("order " + (Index.empty() ? std::string("physical") : Index));
  const std::vector<Row> forward = Walk(Table, Index, true);
  std::vector<Row> backward = Walk(Table, Index, false);
  std::reverse(backward.begin(), backward.end());
  EXPECT_TRUE(forward == backward);
  ASSERT_EQ(forward.size(), Model.size());
  for (const Row& row : forward) {
    const auto stored = Model.find(IDOf(row));
    ASSERT_NE(stored, Model.end()) << "ID " << IDOf(row);
    EXPECT_TRUE(row == stored->second) << "ID " << IDOf(row);
  }
  const plat::Collator& collator = plat::Collator::Instance();
  for (std::size_t i = 1; i < forward.size(); ++i) {
    if (Index == "idxID") {
      EXPECT_LT(IDOf(forward[i - 1]), IDOf(forward[i]));
    } else if (Index == "idxTitle") {
      EXPECT_LE(collator.Compare(TitleOf(forward[i - 1]), TitleOf(forward[i])), 0);
    }
  }
}

// Record numbers in ID order: SetRecNo lands on the n-th ID of the model and GetRecNo
// gives n back; samples spread over the table.
inline void ExpectRecordNumbersMatch(CursorTable& Table, const RecipeModel& Model) {
  Table.UseIndex("idxID");
  std::int64_t recNo = 1;
  for (const auto& [id, row] : Model) {
    if (recNo % 97 == 1 || recNo == std::int64_t(Model.size())) {
      Table.Cursor().SetRecNo(recNo);
      ASSERT_EQ(Table.Read(grmCurrent), grrOK);
      EXPECT_EQ(IDOf(Table.CurrentRow()), id) << "record number " << recNo;
      EXPECT_EQ(Table.Cursor().GetRecNo(), recNo);
    }
    ++recNo;
  }
}

// FindKey by ID finds each sampled row and no ID the model lacks; by title it finds a
// row of that title.
inline void ExpectKeysFound(CursorTable& Table, const RecipeModel& Model) {
  Table.UseIndex("idxID");
  std::int64_t n = 0;
  for (const auto& [id, row] : Model) {
    if (n++ % 53 != 0) continue;
    ASSERT_TRUE(Table.SeekKey({id})) << "ID " << id;
    EXPECT_TRUE(Table.CurrentRow() == row) << "ID " << id;
  }
  const std::int64_t missing = Model.empty() ? 1 : Model.rbegin()->first + 1;
  EXPECT_FALSE(Table.SeekKey({missing}));
  // A step from a found row reaches its neighbour in the index, at both ends too.
  if (!Model.empty()) {
    const std::int64_t middle = std::next(Model.begin(), std::ptrdiff_t(Model.size() / 2))->first;
    for (const std::int64_t id : {Model.begin()->first, middle, Model.rbegin()->first}) {
      for (const TQDBGetRecordMode mode : {grmNext, grmPrior}) {
        ASSERT_TRUE(Table.SeekKey({id})) << "ID " << id;
        const auto at = Model.find(id);
        const bool edge = mode == grmNext ? std::next(at) == Model.end() : at == Model.begin();
        if (edge) {
          EXPECT_EQ(Table.Read(mode), mode == grmNext ? grrEOF : grrBOF) << "ID " << id;
          continue;
        }
        ASSERT_EQ(Table.Read(mode), grrOK) << "ID " << id;
        EXPECT_EQ(IDOf(Table.CurrentRow()), (mode == grmNext ? std::next(at) : std::prev(at))->first) << "ID " << id;
      }
    }
  }
  Table.UseIndex("idxTitle");
  n = 0;
  for (const auto& [id, row] : Model) {
    if (n++ % 211 != 0) continue;
    ASSERT_TRUE(Table.SeekKey({TitleOf(row)})) << TitleOf(row);
    EXPECT_EQ(TitleOf(Table.CurrentRow()), TitleOf(row));
  }
}

// Appends Count rows, each checked as it is posted: the cursor stands on it and shows
// the values given with the next autoincrement ID.
inline void AppendRecipes(CursorTable& Table, RecipeModel& Model, RecipeGenerator& Generator, std::int64_t Count) {
  for (std::int64_t i = 0; i < Count; ++i) {
    Row row = Generator.Next(Model.empty() ? 0 : Model.rbegin()->first);
    ASSERT_EQ(Table.Append(row), 0);
    ASSERT_EQ(Table.Read(grmCurrent), grrOK);
    const Row stored = Table.CurrentRow();
    row[rcID] = IDOf(stored);
    ASSERT_TRUE(stored == row) << "row " << i;
    ASSERT_EQ(Table.Cursor().LastAutoincValue(rcID), IDOf(stored));
    ASSERT_TRUE(Model.emplace(IDOf(stored), row).second);
  }
}

}  // namespace qdb::test
