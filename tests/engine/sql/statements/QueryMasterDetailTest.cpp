// A query whose parameters come from a master table: it runs again when the master
// moves, not while the master edits a key, and a null master value binds a null
// integer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/DataSource.h"
#include "tests/engine/sql/statements/BookRecipes.h"
#include "tests/engine/sql/statements/QueryFixture.h"

namespace qdb::test {
namespace {

// Puts a query behind a data source on the Recipes table and checks what it returns as that table
// moves. SetUp fills the table and opens the master ordered by idxID; OpenDetail then links the
// query, so each test starts with the master on its first row. From there a move of the master
// changes the parameter value and with it the rows that DetailNames collects. The fixture owns the
// master, while Detail only points at a query owned by the base fixture.
class QueryMasterDetailTest : public QueryOnEveryDatabase {
protected:
  void SetUp() override {
    QueryOnEveryDatabase::SetUp();
    Exec(kCreateBookRecipes);
    // This row has no ParentID and no row names it as parent. It is last by idxID, so Last() on
    // the master gives both an empty detail and a null ParentID.
    Exec("INSERT INTO Recipes (Name, Level, SortCode) VALUES ('Без раздела', 0, 9)");
    Master = NewTable("Recipes");
    Master->SetIndexName("idxID");
    Source.SetDataSet(Master.get());
    Master->Open();
  }
  void TearDown() override {
    Detail = nullptr;
    // The table goes before the base TearDown, which frees the queries, Detail's among them.
    Master.reset();
    QueryOnEveryDatabase::TearDown();
  }

  TQDBQuery& OpenDetail() {
    Detail = &NewQuery("select * from Recipes where ParentID = :ID order by SortCode");
    Detail->SetDataSource(&Source);
    Detail->Open();
    return *Detail;
  }
  std::vector<std::string> DetailNames() {
    std::vector<std::string> names;
    // First() rewinds the cursor because an earlier call leaves it at the end.
    for (Detail->First(); !Detail->Eof(); Detail->Next()) names.push_back(Detail->FieldByName("Name")->AsString());
    return names;
  }

  std::unique_ptr<TQDBTable> Master;
  plat::TDataSource Source;
  TQDBQuery* Detail = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Places, QueryMasterDetailTest, ::testing::Values("MEMORY", "Book"));

TEST_P(QueryMasterDetailTest, TheDetailFollowsTheMastersMoves) {
  OpenDetail();
  EXPECT_EQ(DetailNames(), (std::vector<std::string>{"Борщ", "Уха"}));
  Master->Next();
  EXPECT_EQ(DetailNames(), std::vector<std::string>{"Пирог"});
  Master->Last();
  EXPECT_EQ(DetailNames(), std::vector<std::string>{});
  Master->First();
  EXPECT_EQ(DetailNames(), (std::vector<std::string>{"Борщ", "Уха"}));
}

TEST_P(QueryMasterDetailTest, EditingTheMastersKeyDoesNotRunTheDetailAgain) {
  OpenDetail();
  Master->SetKey();
  // In the key state this writes 2 to the search key, not to a record, so the detail still shows
  // the children of row 1 until GotoKey moves the master.
  Master->FieldByName("ID")->SetAsInteger(2);
  EXPECT_EQ(DetailNames(), (std::vector<std::string>{"Борщ", "Уха"}));
  Master->GotoKey();
  EXPECT_EQ(DetailNames(), std::vector<std::string>{"Пирог"});
}

TEST_P(QueryMasterDetailTest, ANullMasterValueBindsANullInteger) {
  TQDBQuery& siblings = NewQuery("select Name from Recipes where ParentID = :ParentID");
  siblings.SetDataSource(&Source);
  Master->Last();
  siblings.Open();
  // The reference is kept across the master's move, so the later checks read the same parameter
  // after it is bound again.
  const plat::TParam& parent = siblings.ParamByName("ParentID");
  EXPECT_EQ(parent.DataType(), plat::ftInteger);
  EXPECT_TRUE(parent.IsNull());
  EXPECT_FALSE(parent.Bound());
  Master->First();
  EXPECT_EQ(parent.DataType(), plat::ftInteger);
  EXPECT_FALSE(parent.IsNull());
  int sections = 0;
  for (siblings.First(); !siblings.Eof(); siblings.Next()) ++sections;
  EXPECT_EQ(sections, 2);
}

TEST_P(QueryMasterDetailTest, DetailLinkFieldsPairTheParametersWithTheMastersFields) {
  OpenDetail();
  std::vector<plat::TField*> masterFields, detailFields;
  Detail->GetDetailLinkFields(masterFields, detailFields);
  EXPECT_EQ(masterFields, std::vector<plat::TField*>{Master->FieldByName("ID")});
  // The pairing goes by the parameter's name: :ID gives the detail's own ID field, although the
  // text compares ParentID with it.
  EXPECT_EQ(detailFields, std::vector<plat::TField*>{Detail->FieldByName("ID")});
}

}  // namespace
}  // namespace qdb::test
