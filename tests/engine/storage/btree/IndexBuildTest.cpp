// An index built over a filled table, its keys sorted in memory and the tree filled
// bottom up, orders the records as the same index kept up record by record does: over
// no record, one, a page's worth and many; equal keys, nulls, descending columns,
// case-insensitive, Cyrillic and cut text. The tree it makes is whole and takes later
// records like any other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/btree/QDBBTreePage.h"
#include "engine/storage/btree/QDBBTreeRecordIndex.h"
#include "platform/text/CodePage.h"
#include "tests/engine/storage/tables/TableFixture.h"
#include "tests/support/CollationGoldenList.h"

namespace qdb::test {
namespace {

struct IndexColumnCase {
  const char* Field;
  bool Descending = false;
  bool CaseInsensitive = false;
};

// The records' names: repeats, nulls (empty), case and "ё" variants, Cyrillic, and
// names longer than the 20 bytes a key holds that agree in those bytes.
std::string NameOf(int i) {
  static const std::vector<std::string> pool = [] {
    std::vector<std::string> names;
    for (const char16_t* name : {u"", u"борщ", u"Борщ", u"БОРЩ", u"ёж", u"еж", u"Ёж", u"apple", u"Apple", u"zebra",
                                 u"Салат из свежих огурцов с укропом", u"Салат из свежих огурцов С укропом",
                                 u"Салат из свежих огурцов", u"salad of fresh cucumbers and dill"})
      names.push_back(plat::CodePage::Engine().ToAnsi(name));
    return names;
  }();
  const std::string& name = pool[std::size_t(i * 7 % 97) % pool.size()];
  return name.empty() || i % 5 != 0 ? name : name + std::to_string(i % 13);
}

struct IndexBuild : TableFixture {
  // The large store: the paged one keeps too few records for the many-records cases.
  IndexBuild() : TableFixture(RecordStore::Large) {
    Database.IndexFactory = &Factory;
    // The recipes' fields without their constraints: nulls and any rating go in.
    Cursor = std::make_unique<TestCursor>(Session, "Recipes");
    AddRecipeFields(Cursor->FFieldDefs);
    Cursor->Open();
  }
  // Record i: its name, a rating with repeats and nulls, and Code i.
  void Add(int i) {
    Cursor->Insert([&] {
      if (!NameOf(i).empty()) SetText(*Cursor, fName, NameOf(i));
      if (i % 4 == 0)
        SetNull(*Cursor, fRating);
      else
        SetInt(*Cursor, fRating, i % 9 - 4);
      SetInt(*Cursor, fCode, i);
    });
    ASSERT_EQ(Cursor->FErrorCode, 0);
  }
  TQDBIndexDef& Def(const std::string& Name, const std::vector<IndexColumnCase>& Columns) {
    std::vector<std::string> fields;
    for (const IndexColumnCase& column : Columns) fields.push_back(column.Field);
    TQDBIndexDef& def = AddIndexDef(Defs, Name, fields);
    for (std::size_t i = 0; i < Columns.size(); ++i) {
      def.GetColumn(std::int32_t(i)).Descending = Columns[i].Descending;
      def.GetColumn(std::int32_t(i)).CaseInsensitive = Columns[i].CaseInsensitive;
    }
    return def;
  }
  // The codes of the records in the order of the index.
  std::vector<std::int32_t> Codes(const std::string& IndexName) {
    Cursor->SetIndexName(IndexName);
    std::vector<std::int32_t> codes;
    Cursor->InternalFirst();
    while (Cursor->GetRecordBuffer(grmNext) == grrOK) codes.push_back(GetInt(*Cursor, fCode));
    return codes;
  }
  TQDBBTreeRecordIndex& Index(const std::string& Name) {
    TQDBBaseIndexManager& indexes = *Cursor->Table().IndexManager();
    return dynamic_cast<TQDBBTreeRecordIndex&>(
        indexes.OpenIndex(indexes.IndexDefs().GetIndexDefByName(Name)->ObjectID()));
  }
  // The levels of the tree.
  std::int32_t Depth(const std::string& Name) {
    TQDBBTreeRecordIndex& index = Index(Name);
    TQDBBTreePage root(Database.Pages(), index.KeyRef(), 0, index.IndexDef()->RootPageNo());
    TQDBKeyPath path;
    root.GetFirstPosition(0, path);
    return path.Count;
  }
  void CheckTree(const std::string& Name) {
    TQDBBTreeRecordIndex& index = Index(Name);
    TQDBBTreePage root(Database.Pages(), index.KeyRef(), 0, index.IndexDef()->RootPageNo());
    TQDBKeyPath path;
    root.CheckIntegrity(0, path);
  }

  TQDBBTreeIndexFactory Factory;
  std::unique_ptr<TestCursor> Cursor;
  TQDBIndexDefs Defs;
};

TEST(IndexBuildTest, ABuiltIndexOrdersAsTheIndexKeptUpByEachInsert) {
  const std::vector<std::vector<IndexColumnCase>> keys = {
      {{"Name"}},
      {{"Name", true}, {"Code", true}},
      {{"Name", false, true}},
      {{"Rating"}, {"Name", true, true}},
      {{"Rating", true}},
      {{"Rating"}},
      {{"Rating"}, {"Code", true}},
  };
  // Record counts: none, one, two, a leaf page's worth and one more (-1 and -2 stand
  // for those), a root over leaves; the first key also a root over nodes over leaves.
  for (const std::vector<IndexColumnCase>& key : keys) {
    std::vector<int> counts = {0, 1, 2, -1, -2, 2500};
    if (&key == &keys.front()) counts.push_back(9000);
    for (const int countCase : counts) {
      IndexBuild t;
      TQDBIndexDef& kept = t.Def("idxKept", key);
      t.Cursor->AddIndex(kept);
      const std::int32_t perPage = t.Index("idxKept").GetMaxEntriesPerPage();
      const int count = countCase == -1 ? perPage : countCase == -2 ? perPage + 1 : countCase;
      SCOPED_TRACE(std::string(key[0].Field) + " " + std::to_string(key.size()) + " columns, " +
                   std::to_string(count) + " records");
      for (int i = 0; i < count; ++i) t.Add(i);
      TQDBIndexDef& built = t.Def("idxBuilt", key);
      t.Cursor->AddIndex(built);
      ASSERT_EQ(t.Codes("idxBuilt"), t.Codes("idxKept"));
      ASSERT_EQ(t.Codes("idxBuilt").size(), std::size_t(count));
      t.CheckTree("idxBuilt");
      if (count == 9000) {
        EXPECT_EQ(t.Depth("idxBuilt"), 3);  // root, nodes, leaves
      }
      for (int i = count; i < count + 300; ++i) t.Add(i);
      EXPECT_EQ(t.Codes("idxBuilt"), t.Codes("idxKept"));
      t.CheckTree("idxBuilt");
    }
  }
}

// Text keys are sorted by their collation keys: the golden collation list (blanks,
// punctuation, accents, contractions) comes in the order the kept index gives it, case
// counting or not.
TEST(IndexBuildTest, TextKeysFollowTheGoldenCollationOrder) {
  const plat::CodePage& codePage = plat::CodePage::Engine();
  std::vector<std::string> names;
  for (const GoldenEntry& entry : GoldenOrder()) {
    const std::string ansi = codePage.ToAnsi(entry.Text);
    if (codePage.ToWide(ansi) == entry.Text && ansi.find('\0') == std::string::npos && !ansi.empty())
      names.push_back(ansi);
  }
  for (const bool caseInsensitive : {false, true}) {
    IndexBuild t;
    TQDBIndexDef& kept = t.Def("idxKept", {{"Name", false, caseInsensitive}});
    t.Cursor->AddIndex(kept);
    for (int copy = 0; copy < 2; ++copy) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t k = (i * 7919 + std::size_t(copy)) % names.size();
        t.Cursor->Insert([&] {
          SetText(*t.Cursor, fName, names[k]);
          SetInt(*t.Cursor, fCode, std::int32_t(copy * names.size() + k));
        });
        ASSERT_EQ(t.Cursor->FErrorCode, 0);
      }
    }
    TQDBIndexDef& built = t.Def("idxBuilt", {{"Name", false, caseInsensitive}});
    t.Cursor->AddIndex(built);
    EXPECT_EQ(t.Codes("idxBuilt"), t.Codes("idxKept")) << caseInsensitive;
    t.CheckTree("idxBuilt");
  }
}

// Keys of integer columns only are sorted as packed numbers: extreme values, both
// directions and nulls keep their order there too.
TEST(IndexBuildTest, PackedIntegerKeysKeepTheirOrder) {
  IndexBuild t;
  TQDBIndexDef& kept = t.Def("idxKept", {{"Rating", true}, {"Code"}});
  t.Cursor->AddIndex(kept);
  const std::int32_t ratings[] = {INT32_MIN, -1, 0, 1, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1};
  for (int i = 0; i < 400; ++i) {
    t.Cursor->Insert([&] {
      if (i % 11 == 0)
        SetNull(*t.Cursor, fRating);
      else
        SetInt(*t.Cursor, fRating, ratings[i % 7]);
      SetInt(*t.Cursor, fCode, i % 3 == 0 ? -i : i);
    });
    ASSERT_EQ(t.Cursor->FErrorCode, 0);
  }
  TQDBIndexDef& built = t.Def("idxBuilt", {{"Rating", true}, {"Code"}});
  t.Cursor->AddIndex(built);
  EXPECT_EQ(t.Codes("idxBuilt"), t.Codes("idxKept"));
  t.CheckTree("idxBuilt");
}

}  // namespace
}  // namespace qdb::test
