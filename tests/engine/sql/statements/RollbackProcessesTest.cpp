// A ROLLBACK on a multi-user file after another process dropped a table this process
// had read (or made it anew), and created others in its pages: the rollback raises nothing, and the
// BLOB value the rolled-back UPDATE replaced stays the row's, also through the commits
// that follow.

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "engine/components/startup/QDBEngineStartup.h"
#include "tests/engine/sql/statements/SelectFixture.h"
#include "tests/engine/sql/statements/SharedBookConnection.h"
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

// Drops the table x of the multi-user file (args: path, "drop" or "recreate"), creates
// six tables with rows and BLOB values, the last one named x again when asked, and says
// "done".
QDB_CHILD_SCENARIO(DropAndCreateTables) {
  InitializeEngine();
  {
    SharedBookConnection book(args.at(0));
    book.Run("DROP TABLE x");
    for (int t = 0; t < kCreatedTables; ++t) {
      const bool recreated = args.at(1) == "recreate" && t == kCreatedTables - 1;
      const std::string name = recreated ? "x" : "n" + std::to_string(t);
      book.Run("CREATE TABLE " + name + " (id INTEGER, k INTEGER, body BLOB)");
      for (int row = 0; row < 3; ++row)
        RunWithBody(book.Query, (u"INSERT INTO " + plat::AnsiToWide(name) + u" VALUES (1, 2, :body)").c_str(),
                    BlobBytes(40 + 700 * std::size_t(row), char('A' + t)));
    }
  }
  FinalizeEngine();
  std::cout << "done" << std::endl;
  return 0;
}

struct RollbackCase {
  std::size_t Stored;    // the value row 1 keeps
  std::size_t Replaced;  // the value the rolled-back UPDATE wrote
  bool Recreated;        // the other process made x anew after dropping it
};

std::string CaseName(const RollbackCase& Case) {
  return std::to_string(Case.Stored) + "_" + std::to_string(Case.Replaced) + (Case.Recreated ? "_recreated" : "");
}

void PrintTo(const RollbackCase& Case, std::ostream* os) { *os << CaseName(Case); }

class RollbackAfterDrop : public SelectTest, public ::testing::WithParamInterface<RollbackCase> {
protected:
  // Row 1's body, read through a new query.
  std::string BodyOfRowOne() {
    const TResult result = Open("SELECT body FROM a WHERE id = 1");
    EXPECT_FALSE(result.View->Eof());
    return result.View->Eof() ? "<no row>" : result.View->Fields()[0]->AsString();
  }
};

TEST_P(RollbackAfterDrop, RaisesNothingAndKeepsTheRowsValue) {
  const RollbackCase c = GetParam();
  const std::string stored = BlobBytes(c.Stored, 'a');
  UseQueryAlias("Book", true);
  Run("CREATE TABLE x (id INTEGER, v INTEGER); CREATE TABLE a (id INTEGER, body BLOB); INSERT INTO x VALUES (1, 1)");
  RunWithBody(*Query, u"INSERT INTO a VALUES (1, :body)", stored);
  Run("SELECT * FROM x");
  EXPECT_EQ(BodyOfRowOne(), stored);

  ChildProcess other = ChildProcess::Start("DropAndCreateTables", {Path, c.Recreated ? "recreate" : "drop"});
  ASSERT_EQ(other.ReadLine(), "done");
  ASSERT_EQ(other.Wait(), 0);

  RunWithBody(*Query, u"START TRANSACTION; UPDATE a SET body = :body WHERE id = 1",
              BlobBytes(c.Replaced, 'q'));
  EXPECT_NO_THROW(Run("ROLLBACK"));
  RunWithBody(*Query, u"START TRANSACTION; INSERT INTO a VALUES (2, :body); COMMIT", BlobBytes(c.Replaced, 'r'));
  for (int row = 0; row < kRowsAfterwards; ++row)
    RunWithBody(*Query, u"INSERT INTO a VALUES (3, :body)", BlobBytes(c.Stored + std::size_t(row), 's'));
  EXPECT_EQ(BodyOfRowOne(), stored);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RollbackAfterDrop,
                         ::testing::Values(RollbackCase{17, 25, false}, RollbackCase{17, 3000, false},
                                           RollbackCase{3000, 17, false}, RollbackCase{100, 100, false},
                                           RollbackCase{20000, 30000, false}, RollbackCase{17, 25, true}),
                         [](const ::testing::TestParamInfo<RollbackCase>& info) { return CaseName(info.param); });

}  // namespace
}  // namespace qdb::test
