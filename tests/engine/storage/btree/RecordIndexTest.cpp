// The B-tree record index inside a table: the order of navigation, record numbers,
// uniqueness, record changes, range scans with prefixes, estimates and DISTINCT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "engine/foundation/containers/BufferBits.h"
#include "engine/foundation/values/QDBCompareValues.h"
#include "engine/storage/btree/QDBBTreePage.h"
#include "engine/storage/btree/QDBBTreeRecordIndex.h"
#include "engine/storage/search/QDBRecordBitmap.h"
#include "engine/storage/search/QDBScanSearchCondition.h"
#include "platform/text/CodePage.h"
#include "tests/engine/storage/tables/TableFixture.h"
#include "tests/engine/storage/tables/doubles/TestPlanner.h"
#include "tests/support/CollationGoldenList.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// A recipes table whose indexes are built by the B-tree factory. The factory has to be in the
// database before CreateRecipes runs, because the table and the indexes added by the callback are
// created there. With no callback the table starts without the extra indexes, and a test can add
// one later through the cursor.
struct BTreeRecipes : TableFixture {
  explicit BTreeRecipes(const std::function<void(TQDBIndexDefs&)>& AddIndexes = nullptr) {
    Database.IndexFactory = &Factory;
    TQDBIndexDefs indexes;
    if (AddIndexes) AddIndexes(indexes);
    Cursor = CreateRecipes(indexes);
  }
  TQDBBaseIndexManager& Indexes() { return *Cursor->Table().IndexManager(); }
  // The name must be that of an existing index: GetIndexDefByName gives null for an unknown one,
  // and the result is used at once.
  std::int32_t IndexID(const std::string& Name) { return Indexes().IndexDefs().GetIndexDefByName(Name)->ObjectID(); }
  TQDBBTreeRecordIndex& Index(const std::string& Name) {
    // The cast is to a reference, so an index of another class ends the test with std::bad_cast
    // instead of giving a null pointer.
    return dynamic_cast<TQDBBTreeRecordIndex&>(Indexes().OpenIndex(IndexID(Name)));
  }
  // Starts at the root page with an empty path. Nothing is returned to the caller, so a test just
  // calls this after its changes to the tree.
  void CheckTree(const std::string& Name) {
    TQDBBTreeRecordIndex& index = Index(Name);
    TQDBBTreePage root(Database.Pages(), index.KeyRef(), 0, index.IndexDef()->RootPageNo());
    TQDBKeyPath path;
    root.CheckIntegrity(0, path);
  }
  // Leaves the cursor on the given index; an empty name means physical order. A test that needs
  // another order afterwards has to set it again.
  std::vector<std::string> NamesBy(const std::string& IndexName) {
    Cursor->SetIndexName(IndexName);
    return Names(*Cursor);
  }
  // A record buffer of the table holding Name and Code.
  std::vector<std::uint8_t> KeyRecord(const std::string& Name, std::int32_t Code = 0) {
    // The zeroed buffer also supplies the terminator after Name. Each field is first marked null
    // and then the two filled ones are unmarked, so the rest of the record reads as NULL. Name is
    // copied at its full length and must fit its field.
    std::vector<std::uint8_t> record(Cursor->Table().FieldDefs().GetMemoryRecordBufferSize(), 0);
    const TQDBFieldDefs& fields = Cursor->Table().FieldDefs();
    for (std::int32_t f = 0; f < fields.Count(); ++f) SetBufferBit(true, f, record.data());
    SetBufferBit(false, fName, record.data());
    SetBufferBit(false, fCode, record.data());
    std::memcpy(record.data() + fields.GetFieldDef(fName).MemoryOffset(), Name.data(), Name.size());
    std::memcpy(record.data() + fields.GetFieldDef(fCode).MemoryOffset(), &Code, 4);
    return record;
  }
  // The names a scan over the index returns.
  std::vector<std::string> Scan(const std::string& IndexName, const TQDBScanSearchCondition& Start,
                                const TQDBScanSearchCondition* End, bool GoForward) {
    // The search info lives as long as the loop, since it is handed to each FindRecord call of the
    // scan. Only the first call passes restart as true; passing it again would begin the scan
    // anew. FindRecord gives the identifier, and the record is then read from the table to get its
    // name.
    TQDBBTreeRecordIndex& index = Index(IndexName);
    auto info = index.CreateSearchInfo();
    std::vector<std::string> names;
    std::vector<std::uint8_t> record(Cursor->Table().FieldDefs().GetMemoryRecordBufferSize());
    TQDBPageItemID id;
    for (bool restart = true; index.FindRecord(0, restart, GoForward, &Start, End, record.data(), id, *info);
         restart = false) {
      EXPECT_TRUE(Cursor->Table().ReadRecord(0, id, record.data()));
      TQDBValueView name{record.data() + Cursor->Table().FieldDefs().GetFieldDef(fName).MemoryOffset(), 41,
                         bftVarchar, false};
      names.emplace_back(name.AnsiText());
    }
    return names;
  }

  // Declared before Cursor and therefore destroyed after it: the database holds a plain pointer to
  // this factory, which must outlive the open table.
  TQDBBTreeIndexFactory Factory;
  std::unique_ptr<TestCursor> Cursor;
};

// The same leading column in a key of one column and in a key of two, so that a scan by Name alone
// can be tried both on a whole key and on the first part of a longer one.
void NameIndexes(TQDBIndexDefs& Indexes) {
  AddIndexDef(Indexes, "idxName", {"Name"});
  AddIndexDef(Indexes, "idxNameCode", {"Name", "Code"});
}

TEST(RecordIndexTest, NavigationFollowsTheGoldenCollationOrder) {
  BTreeRecipes t(NameIndexes);
  const plat::CodePage& codePage = plat::CodePage::Engine();
  std::vector<std::string> golden;
  for (const GoldenEntry& entry : GoldenOrder()) {
    const std::string ansi = codePage.ToAnsi(entry.Text);
    // Keeps the entries that survive the way to the engine's code page and back; others would be
    // stored as a different text. A text with a zero character is left out too, because a stored
    // name ends at its first zero.
    if (codePage.ToWide(ansi) == entry.Text && ansi.find('\0') == std::string::npos) golden.push_back(ansi);
  }
  std::vector<std::string> shuffled = golden;
  // The fixed seed repeats the same insertion order on each run. Each of the three passes inserts
  // the whole list, so equal names arrive far apart and the index itself has to bring them
  // together.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
  for (int copy = 0; copy < 3; ++copy)
    for (const std::string& name : shuffled) ASSERT_TRUE(TableFixture::Insert(*t.Cursor, name, 1, copy));
  std::vector<std::string> expected;
  // Each name is expected three times in a row, in golden order.
  for (const std::string& name : golden) expected.insert(expected.end(), 3, name);
  EXPECT_EQ(t.NamesBy("idxName"), expected);
  t.CheckTree("idxName");
  t.CheckTree("idxNameCode");
}

TEST(RecordIndexTest, RecordNumbersRunAlongTheIndex) {
  BTreeRecipes t(NameIndexes);
  // Adding 1000 keeps the numbers at four digits, from n1000 to n1599, so text order is also
  // number order and record number 1 is n1000.
  for (int i = 0; i < 600; ++i) ASSERT_TRUE(TableFixture::Insert(*t.Cursor, "n" + std::to_string(1000 + i), 1, i));
  TQDBBTreeRecordIndex& index = t.Index("idxName");
  // Both ends, their neighbours and the middle. The way back from identifier to number needs the
  // record as well, because its key is made from the buffer.
  for (const std::int64_t recNo : {1, 2, 300, 599, 600}) {
    const TQDBPageItemID id = index.GetRecordIDByRecNo(0, recNo);
    std::vector<std::uint8_t> record(t.Cursor->Table().FieldDefs().GetMemoryRecordBufferSize());
    ASSERT_TRUE(t.Cursor->Table().ReadRecord(0, id, record.data()));
    EXPECT_EQ(index.GetRecNoByRecordID(0, id, record.data()), recNo);
  }
  // Numbers run from 1 to the count, here 600. One past the end and zero are refused with
  // different errors.
  EXPECT_QDB_ERROR(index.GetRecordIDByRecNo(0, 601), 20075,
                   "Cannot set RecNo greater than RecordCount - Native error: 20075");
  EXPECT_QDB_ERROR(index.GetRecordIDByRecNo(0, 0), 20041, "Invalid record number 0 - Native error: 20041");
  const std::vector<std::uint8_t> absent = t.KeyRecord("zz");
  // A record the index does not hold is answered with -1, not with an error.
  EXPECT_EQ(index.GetRecNoByRecordID(0, {9999, 1}, absent.data()), -1);
  EXPECT_GT(index.GetMaxEntriesPerPage(), 0);
}

TEST(RecordIndexTest, EmptyIndexAnswers) {
  BTreeRecipes t(NameIndexes);
  TQDBBTreeRecordIndex& index = t.Index("idxName");
  // With no entries, even number 1 gets an error of its own, not the one for a number above the
  // count.
  EXPECT_QDB_ERROR(index.GetRecordIDByRecNo(0, 1), 20074,
                   "Cannot retrieve record from empty index - Native error: 20074");
  std::vector<std::uint8_t> record(t.Cursor->Table().FieldDefs().GetMemoryRecordBufferSize());
  TQDBNavigationInfo info;
  info.GetRecordMode = grmNext;
  info.FirstPosition = true;
  info.RecordBuffer = record.data();
  index.GetRecordBuffer(0, info, nullptr, 0);
  // Moving to the next record in an empty index reports grrError in the result and throws nothing.
  // The grmCurrent mode below is different: the index refuses it with an exception.
  EXPECT_EQ(info.GetRecordResult, grrError);
  info.GetRecordMode = grmCurrent;
  EXPECT_QDB_ERROR(index.GetRecordBuffer(0, info, nullptr, 0), 20053,
                   "Invalid 'get record' mode for index: grmCurrent - Native error: 20053");
  TQDBScanSearchCondition start(true);
  const std::vector<std::uint8_t> key = t.KeyRecord("a");
  // The condition takes a non-const pointer, hence the cast. It points into key, which has to stay
  // alive for as long as the condition is used.
  start.KeyRecordBuffer = const_cast<std::uint8_t*>(key.data());
  start.Condition = scEqual;
  start.KeyFieldCount = 1;
  start.IndexID = t.IndexID("idxName");
  EXPECT_TRUE(t.Scan("idxName", start, nullptr, true).empty());
  EXPECT_EQ(index.GetApproxRangeRecordCount(0, 10, start, nullptr), 0);
}

TEST(RecordIndexTest, UniqueIndexRefusesEqualKeysWholeValuesOfCutTextDecide) {
  // MaxIndexedSize is changed inside the callback, before the table is created, so the index is
  // built with the cut size from the start.
  BTreeRecipes t([](TQDBIndexDefs& Indexes) { AddIndexDef(Indexes, "idxName", {"Name"}, true).GetColumn(0).MaxIndexedSize = 4; });
  TQDBBTreeRecordIndex& index = t.Index("idxName");
  ASSERT_TRUE(TableFixture::Insert(*t.Cursor, "ABCDx", 1, 1));
  // ABCDx and ABCDy have the same first four characters, so their cut keys tie and the whole
  // values must tell them apart. ABCD, which equals just the cut part, and abcdx, which differs in
  // case, are new values as well.
  EXPECT_TRUE(index.CanInsertRecord(0, t.KeyRecord("ABCDy").data()));
  ASSERT_TRUE(TableFixture::Insert(*t.Cursor, "ABCDy", 1, 2));
  EXPECT_FALSE(index.CanInsertRecord(0, t.KeyRecord("ABCDx").data()));
  EXPECT_FALSE(index.CanInsertRecord(0, t.KeyRecord("ABCDy").data()));
  EXPECT_TRUE(index.CanInsertRecord(0, t.KeyRecord("ABCD").data()));
  EXPECT_TRUE(index.CanInsertRecord(0, t.KeyRecord("abcdx").data()));
  // The first buffer is the old record and the second the new one. An unchanged key does not
  // collide with its own entry, while ABCDy is held by another record.
  EXPECT_TRUE(index.CanUpdateRecord(0, t.KeyRecord("ABCDx").data(), t.KeyRecord("ABCDx").data()));
  EXPECT_FALSE(index.CanUpdateRecord(0, t.KeyRecord("ABCDx").data(), t.KeyRecord("ABCDy").data()));
}

TEST(RecordIndexTest, AUniqueIndexOverDuplicatesIsRefusedLeavingNoPages) {
  BTreeRecipes t;
  for (const char* name : {"Soup", "Tea", "Soup"}) ASSERT_TRUE(TableFixture::Insert(*t.Cursor, name, 1, 1));
  // Applies the inserts first, so that the page count taken next already includes them. The second
  // call after the refusal does the same for whatever the failed build left, which makes the two
  // counts comparable.
  t.Database.Pages().ApplyChanges(0);
  const auto pages = t.Database.Pages().Store.size();
  TQDBIndexDefs defs;
  TQDBIndexDef& def = AddIndexDef(defs, "idxName", {"Name"}, true);
  EXPECT_QDB_ERROR(t.Cursor->AddIndex(def), 30320,
                   "Constraint unique 'C_Unique$Name' violated. Duplicate found. - Native error: 30320");
  t.Database.Pages().ApplyChanges(0);
  EXPECT_EQ(t.Database.Pages().Store.size(), pages);
  EXPECT_EQ(t.Indexes().IndexDefs().GetIndexDefByName("idxName"), nullptr);
}

// A record that reaches the table without a constraint check (a temporary cursor's)
// still cannot give a unique index a key it holds: the change is refused and taken
// back, the records and every index as they were.
TEST(RecordIndexTest, AUniqueIndexRefusesADuplicateKeyThatReachesTheTableUnchecked) {
  struct Case {
    const char* Name;
    std::function<void(TestCursor&)> Change;
  };
  const Case cases[] = {
      {"insert", [](TestCursor& Cursor) { TableFixture::Insert(Cursor, "Soup", 2, 3); }},
      {"update", [](TestCursor& Cursor) {
         Cursor.SetIndexName("idxName");
         // Soup is 1 and Tea is 2 along idxName, so this picks Tea whatever its physical place.
         Cursor.SetRecNo(2);
         Cursor.SetIndexName("");  // the current record itself is read in physical order
         Cursor.GetRecordBuffer(grmCurrent);
         // A failed ASSERT leaves only this lambda, not the test; the error expected by the caller
         // is then missing and is reported too.
         ASSERT_EQ(GetText(Cursor, fName), "Tea");
         Cursor.Edit([&] { SetText(Cursor, fName, "Soup"); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new table for each case. The index on Code is not unique and would accept the change, so
    // it shows whether an entry made there is taken back when idxName refuses.
    BTreeRecipes t([](TQDBIndexDefs& Indexes) {
      AddIndexDef(Indexes, "idxName", {"Name"}, true);
      AddIndexDef(Indexes, "idxCode", {"Code"});
    });
    for (const char* name : {"Soup", "Tea"}) ASSERT_TRUE(TableFixture::Insert(*t.Cursor, name, 1, 1));
    // Set after the two starting records are in, so only the tested change goes the unchecked way.
    t.Cursor->FTemporary = true;
    EXPECT_QDB_ERROR(c.Change(*t.Cursor), 30320,
                     "Constraint unique 'C_Unique$Name' violated. Duplicate found. - Native error: 30320");
    for (const char* index : {"", "idxName", "idxCode"})
      EXPECT_EQ(t.NamesBy(index), (std::vector<std::string>{"Soup", "Tea"})) << index;
    t.CheckTree("idxName");
    t.CheckTree("idxCode");
  }
}

TEST(RecordIndexTest, AKeyTooLargeForThePagesIsRefusedByName) {
  BTreeRecipes t;
  TQDBIndexDefs defs;
  // The column is listed 49 times at 42 bytes each, 49 * 42 = 2058. Even 48 would make 2016, one
  // byte over the limit of 2015.
  TQDBIndexDef& def = AddIndexDef(defs, "idxWide", {"Name", "Name", "Name", "Name", "Name", "Name", "Name", "Name",
                                                    "Name", "Name", "Name", "Name", "Name", "Name", "Name", "Name",
                                                    "Name", "Name", "Name", "Name", "Name", "Name", "Name", "Name",
                                                    "Name", "Name", "Name", "Name", "Name", "Name", "Name", "Name",
                                                    "Name", "Name", "Name", "Name", "Name", "Name", "Name", "Name",
                                                    "Name", "Name", "Name", "Name", "Name", "Name", "Name", "Name",
                                                    "Name"});
  EXPECT_QDB_ERROR(t.Cursor->AddIndex(def), 20035,
                   "The key of index 'idxWide' takes 2058 bytes; pages of this database hold keys of at most 2015 "
                   "bytes - Native error: 20035");
}

TEST(RecordIndexTest, UpdatesMoveTheEntryOnlyWhenTheKeyChanges) {
  BTreeRecipes t(NameIndexes);
  for (const char* name : {"Stew", "Soup", "Tea"}) ASSERT_TRUE(TableFixture::Insert(*t.Cursor, name, 1, 1));
  // The record number counts along the index that is set, so idxName must be chosen before
  // SetRecNo. It is chosen on each call because the cursor was moved to physical order here or
  // used by NamesBy in between.
  const auto readFirst = [&] {
    t.Cursor->SetIndexName("idxName");
    t.Cursor->SetRecNo(1);
    t.Cursor->SetIndexName("");  // the current record itself is read in physical order
    t.Cursor->GetRecordBuffer(grmCurrent);
  };
  readFirst();
  ASSERT_EQ(GetText(*t.Cursor, fName), "Soup");
  // Rating is in neither index, so the order must stay as it was. The second edit changes Name
  // from Soup to Water, which takes the entry from first to last place.
  t.Cursor->Edit([&] { SetInt(*t.Cursor, fRating, 3); });
  EXPECT_EQ(t.Cursor->FErrorCode, 0);
  EXPECT_EQ(t.NamesBy("idxName"), (std::vector<std::string>{"Soup", "Stew", "Tea"}));
  readFirst();
  t.Cursor->Edit([&] { SetText(*t.Cursor, fName, "Water"); });
  EXPECT_EQ(t.Cursor->FErrorCode, 0);
  EXPECT_EQ(t.NamesBy("idxName"), (std::vector<std::string>{"Stew", "Tea", "Water"}));
  t.CheckTree("idxName");
}

TEST(RecordIndexTest, TheClosestRecordsOfAKeyThatIsGone) {
  BTreeRecipes t(NameIndexes);
  for (const char* name : {"Soup", "Tea", "Salt", "Water"}) ASSERT_TRUE(TableFixture::Insert(*t.Cursor, name, 1, 1));
  TQDBBTreeRecordIndex& index = t.Index("idxName");
  std::vector<std::uint8_t> record = t.KeyRecord("Stew");
  // The index holds Salt, Soup, Tea, Water. Stew is absent and falls between Soup and Tea, so next
  // gives Tea and prior gives Soup.
  for (const auto& [mode, expected] : {std::pair{grmNext, "Tea"}, std::pair{grmPrior, "Soup"}}) {
    TQDBNavigationInfo info;
    info.GetRecordMode = mode;
    info.RecordBuffer = record.data();
    index.GetClosestRecordBuffer(0, info, nullptr, 0);
    ASSERT_EQ(info.GetRecordResult, grrOK);
    const TQDBValueView name{record.data() + t.Cursor->Table().FieldDefs().GetFieldDef(fName).MemoryOffset(), 41,
                             bftVarchar, false};
    EXPECT_EQ(name.AnsiText(), expected);
    // The search overwrote the key with the record it found, so the key is made again for the
    // other direction. The assignment may change the buffer's address, which is why each round
    // takes data() afresh.
    record = t.KeyRecord("Stew");
  }
  std::vector<std::uint8_t> last = t.KeyRecord("Zest");
  TQDBNavigationInfo info;
  info.GetRecordMode = grmNext;
  info.RecordBuffer = last.data();
  index.GetClosestRecordBuffer(0, info, nullptr, 0);
  // Zest lies behind Water, the last entry, so there is no next record; the end is reported as a
  // result, not as an error.
  EXPECT_EQ(info.GetRecordResult, grrEOF);
  EXPECT_TRUE(info.LastPosition);
}

// Prefix scans return exactly what the exact prefix rule over every key returns, in
// index order, both ways, also with the prefix on the first of two columns.
TEST(RecordIndexTest, PrefixScansMatchAFilterOverAllKeys) {
  BTreeRecipes t(NameIndexes);
  std::vector<std::string> words;
  const plat::CodePage& codePage = plat::CodePage::Engine();
  for (const GoldenEntry& entry : GoldenOrder()) {
    const std::string ansi = codePage.ToAnsi(entry.Text);
    if (codePage.ToWide(ansi) == entry.Text && ansi.find('\0') == std::string::npos) words.push_back(ansi);
  }
  // Pairs that differ in case or in е and ё, and words that are prefixes of others, placed close
  // together in the index, where a scan could start too late or stop too early.
  for (const char16_t* word : {u"abc", u"Abc", u"abd", u"Abd", u"Ab", u"еж", u"ёж", u"Ёж", u"ежик", u"ёжик", u"Еда"})
    words.push_back(codePage.ToAnsi(word));
  for (std::size_t i = 0; i < words.size(); ++i)
    ASSERT_TRUE(TableFixture::Insert(*t.Cursor, words[i], 1, std::int32_t(i % 3)));
  for (const std::string& indexName : {std::string("idxName"), std::string("idxNameCode")}) {
    const std::vector<std::string> ordered = t.NamesBy(indexName);
    for (const char16_t* prefix : {u"Ab", u"ab", u"A", u"a", u"е", u"ё", u"Ё", u"еж", u"ёж", u"z", u"Е"}) {
      const std::string ansi = codePage.ToAnsi(prefix);
      SCOPED_TRACE(indexName + " prefix " + ansi);
      // The expected list filters the full navigation of the same index, so it is already in index
      // order, ties included. Only the first ansi.size() characters are compared, and the sizes of
      // the views count the terminator.
      std::vector<std::string> expected;
      for (const std::string& name : ordered) {
        const TQDBValueView a{name.c_str(), std::int32_t(name.size() + 1), bftVarchar, false};
        const TQDBValueView b{ansi.c_str(), std::int32_t(ansi.size() + 1), bftVarchar, false};
        if (CompareValuesOrder(a, b, std::int32_t(ansi.size()), false) == 0) expected.push_back(name);
      }
      const std::vector<std::uint8_t> key = t.KeyRecord(ansi);
      TQDBScanSearchCondition start(true);
      start.KeyRecordBuffer = const_cast<std::uint8_t*>(key.data());
      start.Condition = scEqual;
      start.KeyFieldCount = 1;
      // Turns the equality into a match of the prefix; without it only names equal to the whole
      // key would be found.
      start.PartialCompare = true;
      start.IndexID = t.IndexID(indexName);
      EXPECT_EQ(t.Scan(indexName, start, nullptr, true), expected);
      std::reverse(expected.begin(), expected.end());
      EXPECT_EQ(t.Scan(indexName, start, nullptr, false), expected);
    }
  }
}

// An equality scan delivers exactly the run of its key, both ways, at either end of
// the index and across page boundaries, and nothing for a key the index lacks.
TEST(RecordIndexTest, EqualityScansStopWhereTheirKeysRunEnds) {
  BTreeRecipes t(NameIndexes);
  const auto name = [](int i) { return "k" + std::to_string(1000 + i); };
  // Runs of 1 to 3 entries, and one run long enough to span pages.
  for (int i = 0; i < 200; ++i)
    for (int copy = 0; copy < (i == 100 ? 250 : 1 + i % 3); ++copy)
      ASSERT_TRUE(TableFixture::Insert(*t.Cursor, name(i), 1, copy));
  struct Case {
    const char* Name;
    std::string Key;
    std::size_t Run;
  };
  // Names run from k1000 to k1199, and run lengths follow 1 + i % 3: name 0 has 1, name 199 has 2,
  // name 2 has 3. The key k10500 falls between k1050 and k1051, and k10 starts many names but
  // equals none.
  const Case cases[] = {
      {"the first key", name(0), 1},
      {"the last key", name(199), 2},
      {"a run of three", name(2), 3},
      {"a run across pages", name(100), 250},
      {"below every key", "a", 0},
      {"above every key", "z", 0},
      {"between two keys", name(50) + "0", 0},
      {"a key that only starts one", "k10", 0},
  };
  for (const char* indexName : {"idxName", "idxNameCode"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(indexName) + ": " + c.Name);
      const std::vector<std::uint8_t> key = t.KeyRecord(c.Key);
      TQDBScanSearchCondition start(true);
      start.KeyRecordBuffer = const_cast<std::uint8_t*>(key.data());
      start.Condition = scEqual;
      start.KeyFieldCount = 1;
      start.IndexID = t.IndexID(indexName);
      // The names of a run are equal, so the same list is expected in both directions; a scan that
      // leaves its run shows a wrong name or length.
      for (const bool forward : {true, false})
        EXPECT_EQ(t.Scan(indexName, start, nullptr, forward), std::vector<std::string>(c.Run, c.Key)) << forward;
    }
  }
}

TEST(RecordIndexTest, EqualScansRangeEstimatesAndDistinct) {
  BTreeRecipes t(NameIndexes);
  // Every third record is Tea, giving 100 of them and 200 of Soup. Along the index Soup takes
  // numbers 1 to 200 and Tea 201 to 300.
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(TableFixture::Insert(*t.Cursor, i % 3 == 0 ? "Tea" : "Soup", 1, i));
  const std::vector<std::uint8_t> key = t.KeyRecord("Tea");
  TQDBScanSearchCondition start(true);
  start.KeyRecordBuffer = const_cast<std::uint8_t*>(key.data());
  start.Condition = scEqual;
  start.KeyFieldCount = 1;
  start.IndexID = t.IndexID("idxNameCode");
  EXPECT_EQ(t.Scan("idxNameCode", start, nullptr, true), std::vector<std::string>(100, "Tea"));
  const std::int64_t estimate = t.Index("idxNameCode").GetApproxRangeRecordCount(0, 300, start, nullptr);
  EXPECT_GE(estimate, 60);  // an estimate from the positions of the run's ends
  EXPECT_LE(estimate, 140);

  TQDBRecordBitmap bitmap(&t.Cursor->Table());
  TQDBBTreeRecordIndex& index = t.Index("idxNameCode");
  // Shows all 300 records first, since DISTINCT only thins out what the bitmap holds. Over the
  // first column it keeps the first record of each run, numbers 1 and 201.
  for (std::int64_t recNo = 1; recNo <= 300; ++recNo) bitmap.ShowRecord(index.GetRecordIDByRecNo(0, recNo));
  index.ApplyDistinctToRecordBitmap(0, bitmap, 1);
  ASSERT_EQ(bitmap.GetRecordCount(), 2);
  EXPECT_TRUE(bitmap.IsRecordVisible(index.GetRecordIDByRecNo(0, 1)));
  EXPECT_TRUE(bitmap.IsRecordVisible(index.GetRecordIDByRecNo(0, 201)));
}

}  // namespace
}  // namespace qdb::test
