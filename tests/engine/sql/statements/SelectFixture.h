#pragma once
// Queries run through the processor, their result read the way the query component
// reads it: a dataset opened over the result cursor. Rows are texts such as "1|null|x".

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/tables/QDBCursor.h"
#include "tests/engine/sql/ResultTables.h"
#include "tests/engine/sql/statements/StatementFixture.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {

struct QueryCase {
  std::string Text;
  std::vector<std::string> Rows;
};

struct QueryErrorCase {
  std::string Text;
  std::string Message;
};

class SelectTest : public StatementTest {
protected:
  // The result of a query run through its processor; the processor lives with it.
  struct TResult {
    std::unique_ptr<TQDBLocalSQLProcessor> Processor;
    std::unique_ptr<TQDBTable> View;
  };

  TResult Open(const std::string& Text, bool RequestLive = false) {
    TResult result;
    result.Processor = std::make_unique<TQDBLocalSQLProcessor>(*Query);
    result.Processor->SetRequestLive(RequestLive);
    result.Processor->PrepareStatement(plat::AnsiToWide(Text));
    TQDBCursor* cursor = result.Processor->OpenQuery();
    if (cursor == nullptr) return result;
    // As the query component takes a result up: the select list's fields survive the
    // reading of the cursor's definitions.
    cursor->FSettingProjection = true;
    result.View = NewTable("result");
    result.View->SetExternalHandle(cursor);
    result.View->SetReadOnly(result.Processor->ReadOnly());
    result.View->Open();
    return result;
  }
  std::vector<std::string> Rows(const std::string& Text) { return ReadRows(*Open(Text).View); }
  // Each query's rows, read live and through a TEMP result.
  void ExpectRowsLiveAndNot(const std::vector<QueryCase>& Cases) {
    for (const QueryCase& c : Cases) {
      for (bool live : {false, true}) {
        try {
          EXPECT_EQ(ReadRows(*Open(c.Text, live).View), c.Rows) << c.Text << (live ? " live" : "");
        } catch (const plat::Exception& e) {
          ADD_FAILURE() << c.Text << (live ? " live: " : ": ") << e.Message();
        }
      }
    }
  }
  // Each query's error message, opened live and not.
  void ExpectMessagesLiveAndNot(const std::vector<QueryErrorCase>& Cases) {
    for (const QueryErrorCase& c : Cases) {
      for (bool live : {false, true})
        EXPECT_EQ(MessageOf<EQDBException>([&] { Open(c.Text, live); }), c.Message) << c.Text;
    }
  }
  static std::vector<std::string> FieldNames(TQDBTable& Table) {
    std::vector<std::string> names;
    for (int i = 0; i < Table.Fields().Count(); ++i) names.push_back(Table.Fields()[i]->FieldName());
    return names;
  }
};

// The same statements on MEMORY and on a database file.
class SelectOnEveryDatabase : public SelectTest, public ::testing::WithParamInterface<std::string> {
protected:
  void SetUp() override {
    SelectTest::SetUp();
    UseQueryAlias(GetParam());
  }
};

}  // namespace qdb::test
