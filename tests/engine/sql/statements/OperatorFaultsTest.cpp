// Failures in the middle of a query: a row whose value cannot be computed while it goes
// into a result table, and reads of the database file failing from the Nth on. Each
// query shape raises the failure's own error, and leaves no result table in TEMP and
// no table lock behind.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/engine/sql/statements/SelectFixture.h"
#include "tests/support/FileFaults.h"

namespace qdb::test {
namespace {

constexpr int kFaultRows = 400;

// Query shapes over L and R, each storing its rows in a result table; "%k" stands for
// the value of A whose row fails.
const std::vector<std::string> kShapes = {
    "SELECT L.A, 10 / (L.A - %k) FROM L JOIN R ON L.A = R.A",
    "SELECT L.A, R.B FROM L LEFT JOIN R ON L.A = R.A WHERE 10 / (L.A - %k) > 0",
    "SELECT B, COUNT(*), SUM(10 / (A - %k)) FROM L GROUP BY B",
    "SELECT A, 10 / (A - %k) AS Q FROM L ORDER BY B DESC",
    "SELECT DISTINCT B, 10 / (A - %k) FROM L",
    "SELECT A FROM L UNION SELECT 10 / (A - %k) FROM R",
    "SELECT A, B FROM L EXCEPT SELECT 10 / (A - %k), B FROM R",
    "SELECT TOP 300 A, 10 / (A - %k) FROM L ORDER BY A",
};

std::string WithFailingRow(std::string Shape, int K) {
  Shape.replace(Shape.find("%k"), 2, std::to_string(K));
  return Shape;
}

class OperatorFaults : public SelectOnEveryDatabase {
protected:
  void SetUp() override {
    SelectOnEveryDatabase::SetUp();
    Run("CREATE TABLE L (A INTEGER, B VARCHAR(20))");
    Run("CREATE TABLE R (A INTEGER, B VARCHAR(20))");
    Run("START TRANSACTION");
    for (int a = 1; a <= kFaultRows; ++a) {
      const std::string row = std::to_string(a) + ", 'group " + std::to_string(a % 7) + "')";
      Run("INSERT INTO L VALUES (" + row);
      Run("INSERT INTO R VALUES (" + row);
    }
    Run("COMMIT");
  }

  std::string ErrorOf(const std::string& Text) {
    try {
      Rows(Text);
    } catch (const EQDBException& e) {
      return std::to_string(e.NativeError) + " " + e.Message();
    }
    return "nothing raised";
  }

  // Nothing of a failed query stays: no result table, and both tables can be locked
  // for writing again.
  void ExpectNothingLeft(const std::string& Text) {
    EXPECT_TRUE(TempTables().empty()) << Text;
    for (const char* name : {"L", "R"}) {
      auto table = NewTable(name);
      table->SetExclusive(true);
      EXPECT_NO_THROW(table->Open()) << Text << ": " << name << " is still locked";
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Databases, OperatorFaults, ::testing::Values("MEMORY", "Book"));

TEST_P(OperatorFaults, ARowThatCannotBeComputedRaisesItsOwnError) {
  const std::string divisionByZero = ErrorOf("SELECT 10 / (A - A) FROM L");
  ASSERT_NE(divisionByZero, "nothing raised");
  for (const std::string& shape : kShapes) {
    for (int k : {1, 2, kFaultRows / 2, kFaultRows}) {
      const std::string text = WithFailingRow(shape, k);
      EXPECT_EQ(ErrorOf(text), divisionByZero) << text;
      ExpectNothingLeft(text);
    }
  }
}

// Reopens the file's database component so that every page is read from the file again.
TEST_P(OperatorFaults, ReadsFailingFromTheNthRaiseTheReadError) {
  if (GetParam() != "Book") GTEST_SKIP() << "MEMORY tables are not read from a file";
  const auto reopen = [this] {
    Query->SetDBFlag(kRunFlag, false);
    FDatabase->Close();
    FDatabase->Open();
    Query->SetDBFlag(kRunFlag, true);
  };
  for (const std::string& shape : kShapes) {
    const std::string text = WithFailingRow(shape, kFaultRows + 1);
    reopen();
    int reads = 0;
    {
      FileFaults counting;
      EXPECT_EQ(ErrorOf(text), "nothing raised") << text;
      reads = counting.Calls(FileFaults::Call::PRead);
    }
    ASSERT_GT(reads, 0) << text;
    for (int failing : {1, reads / 2 + 1, reads}) {
      SCOPED_TRACE(text + ": reads fail from " + std::to_string(failing) + " of " + std::to_string(reads));
      reopen();
      std::string error;
      {
        FileFaults faults;
        faults.FailFrom(FileFaults::Call::PRead, EIO, failing, reads + 1000);
        error = ErrorOf(text);
      }
      // The file's own error: a page that could not be read while rows are read, or
      // the failed read inside the error of opening a table.
      const bool pageError = error.rfind("20299 Error reading database file page.", 0) == 0;
      const bool openingError = error.rfind("10303 Error on opening table", 0) == 0 &&
                                (error.find("Cannot Read from file") != std::string::npos ||
                                 error.find("Error reading database file page") != std::string::npos);
      EXPECT_TRUE(pageError || openingError) << error;
      reopen();
      ExpectNothingLeft(text);
    }
  }
}

}  // namespace
}  // namespace qdb::test
