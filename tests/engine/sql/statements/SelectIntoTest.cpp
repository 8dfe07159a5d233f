// SELECT INTO: the target filled whole or left as it was, on the copy road and on the
// direct one, in the query's database, in MEMORY and in another database file, and
// refused onto one of the query's own tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <regex>
#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "tests/engine/sql/statements/SelectFixture.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/FileFaults.h"

namespace qdb::test {
namespace {

struct IntoCase {
  std::string Text;
  bool RequestLive;
  std::string Target;
  std::vector<std::string> Rows;
};

class SelectInto : public SelectOnEveryDatabase {
protected:
  void SetUp() override {
    SelectOnEveryDatabase::SetUp();
    Run("CREATE TABLE t (a INTEGER, b VARCHAR(10), UNIQUE INDEX ua (a));"
        "INSERT INTO t VALUES (3, 'x'), (1, 'y'), (2, null), (4, 'y')");
  }
  void TearDown() override {
    DropEveryTable();
    SelectOnEveryDatabase::TearDown();
  }
  std::vector<std::string> Tables() {
    plat::TStringList names;
    Query->Database()->GetTablesList(names);
    std::vector<std::string> tables;
    for (int i = 0; i < names.Count(); ++i) tables.push_back(names[i]);
    std::sort(tables.begin(), tables.end());
    return tables;
  }
  std::vector<std::string> StoredRows(const std::string& Table, const std::string& Database = "") {
    auto table = NewTable(Table);
    if (!Database.empty()) table->SetDatabaseName(Database);
    table->Open();
    std::vector<std::string> rows = ReadRows(*table);
    std::sort(rows.begin(), rows.end());
    return rows;
  }
};

INSTANTIATE_TEST_SUITE_P(Places, SelectInto, ::testing::Values("MEMORY", "Book"));

TEST_P(SelectInto, FillsTheTargetOnEveryRoad) {
  const std::vector<IntoCase> cases = {
      {"SELECT a, b INTO t2 FROM t WHERE a > 2", false, "t2", {"3|x", "4|y"}},
      {"SELECT a, b INTO t2 FROM t WHERE a > 2", true, "t2", {"3|x", "4|y"}},
      {"SELECT * INTO t2 FROM t WHERE a < 2", true, "t2", {"1|y"}},
      {"SELECT b, COUNT(*) AS n INTO t3 FROM t GROUP BY b", false, "t3", {"null|1", "x|1", "y|2"}},
      {"SELECT b, MAX(a) AS m INTO MEMORY IMMEDIATE g FROM t GROUP BY b", false, "g", {"null|2", "x|3", "y|4"}},
  };
  for (const IntoCase& c : cases) {
    Open(c.Text, c.RequestLive);
    EXPECT_EQ(StoredRows(c.Target, c.Text.find("MEMORY") != std::string::npos ? "MEMORY" : ""), c.Rows) << c.Text;
  }
  const std::vector<std::string> tables = Tables();
  for (const std::string& table : tables) EXPECT_EQ(table.rfind("NEW_", 0), std::string::npos) << table;
  auto memory = NewTable("g");
  memory->SetDatabaseName("MEMORY");
  memory->DeleteTable();
}

TEST_P(SelectInto, ReplacesAnExistingTargetOnlyOnceEveryRowIsIn) {
  Run("CREATE TABLE t2 (z VARCHAR(5)); INSERT INTO t2 VALUES ('old')");
  Open("SELECT a INTO t2 FROM t WHERE a >= 3");
  EXPECT_EQ(StoredRows("t2"), (std::vector<std::string>{"3", "4"}));

  // A row that fails (a division by zero at a = 2) fails the statement on either road
  // and leaves the target as it was, with no side table.
  const std::vector<std::string> before = Tables();
  EXPECT_THROW(Open("SELECT a, 10 / (a - 2) AS q INTO t2 FROM t"), plat::Exception);
  EXPECT_EQ(StoredRows("t2"), (std::vector<std::string>{"3", "4"}));
  EXPECT_EQ(Tables(), before);
  Open("SELECT a INTO MEMORY g FROM t WHERE a = 1");
  EXPECT_THROW(Open("SELECT a, 10 / (a - 2) AS q INTO MEMORY IMMEDIATE g FROM t"), plat::Exception);
  EXPECT_EQ(StoredRows("g", "MEMORY"), (std::vector<std::string>{"1"}));
  auto memory = NewTable("g");
  memory->SetDatabaseName("MEMORY");
  memory->DeleteTable();
  EXPECT_EQ(Tables(), before);
}

TEST_P(SelectInto, IsRefusedOntoATableTheQueryReads) {
  const std::string database = GetParam();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SELECT a INTO t FROM t", "Cannot copy table '" + database + ".t' into it self - Native error: 30447"},
      {"SELECT * INTO T FROM u, t WHERE u.a = t.a",
       "Cannot copy table '" + database + ".T' into it self - Native error: 30447"},
      {"SELECT a INTO t FROM (SELECT a FROM t) s",
       "Cannot copy table '" + database + ".t' into it self - Native error: 30447"},
  };
  Run("CREATE TABLE u (a INTEGER)");
  for (const auto& c : cases) {
    for (bool live : {false, true})
      EXPECT_EQ(MessageOf<EQDBException>([&] { Open(c.first, live); }), c.second) << c.first;
  }
  EXPECT_EQ(StoredRows("t"), (std::vector<std::string>{"1|y", "2|null", "3|x", "4|y"}));
}

TEST_P(SelectInto, ATargetNamedWithAFileLiesInThatFile) {
  // A query on MEMORY finds every table there, whatever file it names.
  if (GetParam() == "MEMORY") {
    EXPECT_EQ(MessageOf<EQDBException>([&] { Open("SELECT a INTO 'x.lrx'.t FROM t"); }),
              "Cannot copy table 'x.lrx.t' into it self - Native error: 30447");
    return;
  }
  const std::string other = Dir.File("Other.lrx");
  CreateFile(other);
  for (bool live : {false, true}) {
    Open("SELECT a INTO '" + other + "'.t FROM t WHERE a = 1", live);
    // The query's own t stays as it was.
    EXPECT_EQ(StoredRows("t"), (std::vector<std::string>{"1|y", "2|null", "3|x", "4|y"}));
    EXPECT_EQ(Rows("SELECT a FROM '" + other + "'.t"), (std::vector<std::string>{"1"}));
  }
}

TEST_P(SelectInto, TheQueryDatabaseKeepsItsSilentModeSetting) {
  TQDBDatabase& database = *Query->Database();
  for (bool silent : {false, true}) {
    database.SilentMode = silent;
    Open("SELECT a INTO t2 FROM t", true);
    EXPECT_EQ(database.SilentMode, silent);
    EXPECT_THROW(Open("SELECT a, 10 / (a - 2) AS q INTO t2 FROM t", true), plat::Exception);
    EXPECT_EQ(database.SilentMode, silent);
  }
}

class SelectIntoOnFile : public SelectInto {};
INSTANTIATE_TEST_SUITE_P(File, SelectIntoOnFile, ::testing::Values("Book"));

// The file refuses every write from the Nth on (a full disk), for each N the statement
// makes: a statement that fails leaves the target's rows and index as they were, in
// memory and in the file; one that succeeds (its last writes wait in the cache) wrote
// every row. No side table stays unless the disk had no room to drop it either. On the
// copy road a record the copy cannot write fails the import with 10403, which names
// the side table and the record.
TEST_P(SelectIntoOnFile, AFullDiskLeavesTheTargetAsItWas) {
  Run("CREATE TABLE t2 (z VARCHAR(5), UNIQUE INDEX uz (z)); INSERT INTO t2 VALUES ('old'), ('older')");
  FDatabase->FlushBuffers();
  const std::string original = FileBytes(Path);
  const std::vector<std::string> tables = Tables();
  const std::regex importRefused(
      "Error importing table\\. Cannot copy data due to error: Error importing table\\. Cannot copy data due to "
      "error: Error copying table \"NEW_t2_\\{[0-9A-F-]{36}\\}\"\\. Record #[1-4] was not imported due to error: "
      "Cannot (Write to file: '" + Path + "' |write the rollback journal '" + Path + "-journal'\\. )"
      "[^\r\n]*No space left on device - Native error: (104[0-9][0-9]|30617)"
      "\r\n\r\n\r\n\r\n - Native error: 10403");
  const std::regex sideTable("NEW_t2_\\{[0-9A-F-]{36}\\}");
  struct IntoCase {
    std::string Text;
    bool RequestLive;
    std::vector<std::string> Rows;
  };
  const std::vector<IntoCase> cases = {
      {"SELECT b INTO t2 FROM t WHERE a > 1", true, {"null", "x", "y"}},
      {"SELECT b INTO t2 FROM t GROUP BY b", false, {"null", "x", "y"}},
  };
  int importsRefused = 0;
  for (const IntoCase& c : cases) {
    int writes = 0;
    {
      FileFaults clean;
      Open(c.Text, c.RequestLive);
      writes = clean.Calls(FileFaults::Call::PWrite);
    }
    ASSERT_GT(writes, 0);
    for (int failing = 1; failing <= writes; ++failing) {
      SCOPED_TRACE(c.Text + ", writes from " + std::to_string(failing));
      ReopenFile(&original);
      std::string message;
      {
        FileFaults faults;
        faults.FailFrom(FileFaults::Call::PWrite, ENOSPC, failing, failing + 100000);
        try {
          Open(c.Text, c.RequestLive);
        } catch (const EQDBException& e) {
          message = e.Message();
        }
      }
      // A commit whose outcome is unknown (30614) is settled when the file is opened
      // again: the target is then wholly old or wholly new.
      if (message.find("Native error: 30614") != std::string::npos) {
        ReopenFile(nullptr);
        const std::vector<std::string> stored = StoredRows("t2");
        EXPECT_TRUE((stored == c.Rows || stored == std::vector<std::string>{"old", "older"})) << stored.size();
        continue;
      }
      importsRefused += std::regex_match(message, importRefused);
      const std::vector<std::string> rows = message.empty() ? c.Rows : std::vector<std::string>{"old", "older"};
      for (bool reopened : {false, true}) {
        if (reopened) ReopenFile(nullptr);
        EXPECT_EQ(StoredRows("t2"), rows);
        if (message.empty()) continue;
        auto byIndex = NewTable("t2");
        byIndex->SetIndexName("uz");
        byIndex->Open();
        EXPECT_EQ(ReadRows(*byIndex), rows);
        std::vector<std::string> now = Tables();
        const auto isSideTable = [&](const std::string& Table) { return std::regex_match(Table, sideTable); };
        now.erase(std::remove_if(now.begin(), now.end(), isSideTable), now.end());
        EXPECT_EQ(now, tables);
      }
    }
  }
  EXPECT_GT(importsRefused, 0);
  ReopenFile(&original);
}

}  // namespace
}  // namespace qdb::test
