// ROWNUM counts its node's evaluations; LASTAUTOINC opens its table when made (through
// a stand-in of the table component), checks the column then, and reads the current
// last value on every evaluation.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/sql/nodes/QDBExprNodeSystem.h"
#include "engine/sql/lexer/AsciiText.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Tables of autoincrement columns with their last values.
struct AutoincTables {
  // Refers back to its owner, which therefore has to outlive every node that holds such a table.
  struct Table : TQDBLastAutoincTable {
    explicit Table(AutoincTables& Owner) : FOwner(Owner) {}
    // Pairs with the increment in the opener, so OpenTables tells whether the nodes have released
    // their tables.
    ~Table() override { --FOwner.OpenTables; }
    TQDBAdvancedFieldType FindColumnType(const std::string& ColumnName) override {
      // Names match without regard to case, which lets "id" find the column "ID".
      for (const auto& [name, type] : FOwner.Columns)
        if (AsciiSameText(name, ColumnName)) return type;
      return aftUnknown;
    }
    // Read at the moment of the call, so a test can change LastValue between two evaluations.
    std::int64_t LastAutoincValue(const std::string&) override { return FOwner.LastValue; }
    AutoincTables& FOwner;
  };

  AutoincTables() {
    // The opener captures this object, so the destructor must put the previous one back before the
    // object is gone.
    FPrevious = RegisterLastAutoincTableOpener(
        [this](const std::string& Session, const std::string& Database, const std::string& TableName, bool InMemory) {
          // Thrown before the count goes up: a failed opening leaves nothing to release.
          if (TableName != "Recipes") throw EQDBException(99004, "no table");
          Opened = Session + "/" + Database + "/" + TableName + (InMemory ? "/memory" : "");
          ++OpenTables;
          return std::make_unique<Table>(*this);
        });
  }
  // The SQL layer's own opener comes back for the tests that run SQL.
  ~AutoincTables() { RegisterLastAutoincTableOpener(std::move(FPrevious)); }

  TQDBLastAutoincTableOpener FPrevious;

  std::map<std::string, TQDBAdvancedFieldType> Columns = {{"ID", aftAutoIncInteger}, {"Small", aftAutoIncByte}};
  std::int64_t LastValue = 0;
  std::string Opened;
  int OpenTables = 0;
};

TEST(ExprNodeSystemTest, RowNumCountsEvaluationsFromOne) {
  TQDBExprNodeSystem rownum(doROWNUM, "", "", "", "", false);
  EXPECT_EQ(rownum.GetDataType(), aftInteger);
  EXPECT_EQ(rownum.GetDataSize(), 0);
  for (std::int32_t expected = 1; expected <= 3; ++expected) {
    // The value is fetched once and kept by reference, since a second GetDataValue would advance
    // the count.
    const TQDBVariant& value = *rownum.GetDataValue();
    EXPECT_EQ(value.DataType(), bftSignedInt32);
    EXPECT_EQ(value.AsInteger(), expected);
  }
  // The count belongs to the node, so a new one starts at 1 again.
  TQDBExprNodeSystem another(doROWNUM, "", "", "", "", false);
  EXPECT_EQ(another.GetDataValue()->AsInteger(), 1);
}

TEST(ExprNodeSystemTest, LastAutoincReadsTheCurrentValueInTheColumnsType) {
  AutoincTables tables;
  {
    TQDBExprNodeSystem last(doLASTAUTOINC, "Default", "Book", "Recipes", "id", true);
    EXPECT_EQ(tables.Opened, "Default/Book/Recipes/memory");
    EXPECT_EQ(last.GetDataType(), aftAutoIncInteger);
    tables.LastValue = 41;
    EXPECT_EQ(last.GetDataValue()->AsInteger(), 41);
    EXPECT_EQ(last.GetDataValue()->DataType(), bftSignedInt32);
    tables.LastValue = 42;
    EXPECT_EQ(last.GetDataValue()->AsInteger(), 42);
    TQDBExprNodeSystem small(doLASTAUTOINC, "Default", "Book", "Recipes", "Small", false);
    // The column's type decides the type of the value: the byte column gives an unsigned 8-bit
    // value where ID gives a 32-bit one.
    EXPECT_EQ(small.GetDataValue()->DataType(), bftUnsignedInt8);
    EXPECT_EQ(tables.OpenTables, 2);
  }
  // Both nodes went out of scope with the block, and each closed its table.
  EXPECT_EQ(tables.OpenTables, 0);
}

TEST(ExprNodeSystemTest, LastAutoincFailsWhenMade) {
  AutoincTables tables;
  // The table opens, and only then is the column found missing; the zero below shows that the
  // failed constructor still released it.
  EXPECT_QDB_ERROR(TQDBExprNodeSystem(doLASTAUTOINC, "", "", "Recipes", "Rating", false), 30337,
                   "Field 'Rating' not found - Native error: 30337");
  EXPECT_EQ(tables.OpenTables, 0);
  EXPECT_QDB_ERROR(TQDBExprNodeSystem(doLASTAUTOINC, "", "", "Missing", "ID", false), 99004,
                   "no table - Native error: 99004");
  // With no opener registered the node cannot be made at all. The fixture's destructor restores
  // the earlier opener afterwards.
  RegisterLastAutoincTableOpener(nullptr);
  EXPECT_QDB_ERROR(TQDBExprNodeSystem(doLASTAUTOINC, "", "", "Recipes", "ID", false), 30058,
                   "Not implemented yet - Native error: 30058");
}

TEST(ExprNodeSystemTest, AnotherOperatorRaisesWhenEvaluated) {
  // Making the node succeeds and its type is merely unknown; the error waits until a value is
  // asked for.
  TQDBExprNodeSystem node(doADD, "", "", "", "", false);
  EXPECT_EQ(node.GetDataType(), aftUnknown);
  EXPECT_QDB_ERROR(node.GetDataValue(), 30338, "Unknown operator: '+' - Native error: 30338");
}

}  // namespace
}  // namespace qdb::test
