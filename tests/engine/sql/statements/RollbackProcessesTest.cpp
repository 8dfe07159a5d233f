// A ROLLBACK on a multi-user file after another process dropped a table this process
// had read, and created others in its pages: the rollback raises nothing, and the
// BLOB value the rolled-back UPDATE replaced stays the row's, also through the commits
// that follow.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/components/table/QDBTable.h"
#include "engine/storage/tables/QDBCursor.h"
#include "tests/engine/sql/statements/StatementFixture.h"
#include "tests/support/ChildProcess.h"

namespace qdb::test {
namespace {

constexpr int kCreatedTables = 6;
constexpr int kRowsAfterwards = 37;

// N bytes of a value, told apart by Seed.
std::string BlobBytes(std::size_t N, char Seed) {
  std::string bytes(N, '\0');
  for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<char>(Seed + i % 23);
  return bytes;
}

// Runs Text on Query with the BLOB parameter ":body" holding Body.
void RunWithBody(TQDBDataSet& Query, const char16_t* Text, const std::string& Body) {
  TQDBLocalSQLProcessor processor(Query);
  TQDBSQLParam& body = processor.SQLParams().AddCreated();
  body.Name = u"body";
  body.SetData(Body.data(), static_cast<std::int32_t>(Body.size()), bftBlob, true);
  processor.PrepareStatement(Text);
  processor.ExecuteQuery();
}

// Drops the table x of the multi-user file (args: path), creates six tables with rows
// and BLOB values, and says "done".
QDB_CHILD_SCENARIO(DropAndCreateTables) {
  InitializeEngine();
  {
    TQDBDatabase database;
    database.SetDatabaseName("Book");
    database.SetDatabaseFileName(args.at(0));
    database.MultiUser = true;
    database.SilentMode = true;
    database.Open();
    TQueryDouble query;
    query.SetDatabaseName("Book");
    query.SetDBFlag(TQueryDouble::kRunFlag, true);
    {
      TQDBLocalSQLProcessor drop(query);
      drop.PrepareStatement(u"DROP TABLE x");
      drop.ExecuteQuery();
    }
    for (int t = 0; t < kCreatedTables; ++t) {
      const std::u16string name = u"n" + plat::AnsiToWide(std::to_string(t));
      TQDBLocalSQLProcessor create(query);
      create.PrepareStatement(u"CREATE TABLE " + name + u" (id INTEGER, k INTEGER, body BLOB)");
      create.ExecuteQuery();
      for (int row = 0; row < 3; ++row)
        RunWithBody(query, (u"INSERT INTO " + name + u" VALUES (1, 2, :body)").c_str(),
                    BlobBytes(40 + 700 * std::size_t(row), char('A' + t)));
    }
    query.SetDBFlag(TQueryDouble::kRunFlag, false);
  }
  FinalizeEngine();
  std::cout << "done" << std::endl;
  return 0;
}

struct RollbackSizes {
  std::size_t Stored;    // the value row 1 keeps
  std::size_t Replaced;  // the value the rolled-back UPDATE wrote
};

void PrintTo(const RollbackSizes& Sizes, std::ostream* os) { *os << Sizes.Stored << "/" << Sizes.Replaced; }

class RollbackAfterDrop : public StatementTest, public ::testing::WithParamInterface<RollbackSizes> {
protected:
  // Row 1's body, read through a new query.
  std::string BodyOfRowOne() {
    std::unique_ptr<TQDBLocalSQLProcessor> select = Run("SELECT body FROM a WHERE id = 1");
    TQDBCursor* cursor = select->OpenQuery();
    cursor->FSettingProjection = true;
    TQDBTable result;
    result.SetDatabaseName("Book");
    result.SetTableName("result");
    result.SetExternalHandle(cursor);
    result.Open();
    EXPECT_FALSE(result.Eof());
    return result.Eof() ? "<no row>" : result.Fields()[0]->AsString();
  }
};

TEST_P(RollbackAfterDrop, RaisesNothingAndKeepsTheRowsValue) {
  const RollbackSizes sizes = GetParam();
  const std::string stored = BlobBytes(sizes.Stored, 'a');
  UseQueryAlias("Book", true);
  Run("CREATE TABLE x (id INTEGER, v INTEGER); CREATE TABLE a (id INTEGER, body BLOB); INSERT INTO x VALUES (1, 1)");
  RunWithBody(*Query, u"INSERT INTO a VALUES (1, :body)", stored);
  Run("SELECT * FROM x");
  EXPECT_EQ(BodyOfRowOne(), stored);

  ChildProcess other = ChildProcess::Start("DropAndCreateTables", {Path});
  ASSERT_EQ(other.ReadLine(), "done");
  ASSERT_EQ(other.Wait(), 0);

  RunWithBody(*Query, u"START TRANSACTION; UPDATE a SET body = :body WHERE id = 1",
              BlobBytes(sizes.Replaced, 'q'));
  EXPECT_NO_THROW(Run("ROLLBACK"));
  RunWithBody(*Query, u"START TRANSACTION; INSERT INTO a VALUES (2, :body); COMMIT", BlobBytes(sizes.Replaced, 'r'));
  for (int row = 0; row < kRowsAfterwards; ++row)
    RunWithBody(*Query, u"INSERT INTO a VALUES (3, :body)", BlobBytes(sizes.Stored + std::size_t(row), 's'));
  EXPECT_EQ(BodyOfRowOne(), stored);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RollbackAfterDrop,
                         ::testing::Values(RollbackSizes{17, 25}, RollbackSizes{17, 3000}, RollbackSizes{3000, 17},
                                           RollbackSizes{100, 100}, RollbackSizes{20000, 30000}),
                         [](const ::testing::TestParamInfo<RollbackSizes>& info) {
                           return std::to_string(info.param.Stored) + "_" + std::to_string(info.param.Replaced);
                         });

}  // namespace
}  // namespace qdb::test
