// The query's parameters: read from the text (in any case, a colon in double quotes
// none), kept as they were with ParamCheck off, and copied into the processor by the
// framework type of each.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/statements/QDBSQLProcessor.h"
#include "platform/data/DatabaseError.h"
#include "platform/rtl/VariantConvert.h"
#include "platform/text/CodePage.h"
#include "tests/engine/sql/statements/QueryFixture.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {
namespace {

// Follows a parameter from the SQL text to the bytes that the statement processor stores. Setting
// the text fills the query's Params, the tests give them types and values, and each ExecSQL copies
// them into the processor reached through StmtHandle. The tests that look at those copies call
// Prepare first, because a run of an unprepared query leaves no handle behind. Values are compared
// as hex strings, which shows the width, byte order and terminator as well as the value.
class QueryParamsTest : public QueryTest {};

std::vector<std::string> Names(TQDBQuery& Query) {
  std::vector<std::string> names;
  for (int i = 0; i < Query.ParamCount(); ++i) names.push_back(Query.Params()[i].Name());
  return names;
}

TEST_F(QueryParamsTest, ParametersComeFromTheText) {
  struct Case {
    std::string Text;
    std::vector<std::string> Names;
    std::string ParsedText;
  };
  // The parsed text has a question mark for each parameter and ends each line with CR LF,
  // whichever line break came in. Nothing is executed here, so table t need not exist.
  const std::vector<Case> cases = {
      {"INSERT INTO t VALUES (:ID, :name)", {"ID", "name"}, "INSERT INTO t VALUES (?, ?)\r\n"},
      {"INSERT INTO t VALUES (\":\")", {}, "INSERT INTO t VALUES (\":\")\r\n"},
      {"INSERT INTO t VALUES (\":\", :a)", {"a"}, "INSERT INTO t VALUES (\":\", ?)\r\n"},
      {"INSERT INTO t\nVALUES (:a)", {"a"}, "INSERT INTO t\r\nVALUES (?)\r\n"},
  };
  for (const Case& c : cases) {
    TQDBQuery& query = NewQuery(c.Text);
    EXPECT_EQ(Names(query), c.Names) << c.Text;
    EXPECT_EQ(query.Text(), c.ParsedText) << c.Text;
  }
}

TEST_F(QueryParamsTest, ValuesSurviveAChangeOfTextAndNamesMatchInAnyCase) {
  TQDBQuery& query = NewQuery("INSERT INTO t VALUES (:Id, :Name)");
  query.ParamByName("ID").SetValue(plat::TVariant::FromInteger(5));
  // The new text swaps the order and the case of the names. The value 5 moves from the first place
  // to the second, which shows that old values are matched by name and not by position.
  query.SQL().SetText("INSERT INTO t VALUES (:NAME, :id, :Other)");
  EXPECT_EQ(Names(query), (std::vector<std::string>{"NAME", "id", "Other"}));
  EXPECT_EQ(plat::VarToInt64(query.ParamByName("iD").Value()), 5);
  EXPECT_TRUE(query.ParamByName("Other").IsNull());
  // The Q1 at the start of the message is the component name that NewQuery sets.
  EXPECT_EQ(MessageOf<plat::EDatabaseError>([&] { query.ParamByName("nosuch"); }),
            "Q1: Parameter 'nosuch' not found");
}

TEST_F(QueryParamsTest, WithoutParamCheckTheParametersStayAsTheyWere) {
  TQDBQuery& query = NewQuery("INSERT INTO t VALUES (:a)");
  // With the check off, a new text is neither scanned nor rewritten: parameter a remains, and :b
  // and :c stay in the text instead of becoming question marks.
  query.SetParamCheck(false);
  query.SQL().SetText("INSERT INTO t VALUES (:b, :c)");
  EXPECT_EQ(Names(query), std::vector<std::string>{"a"});
  EXPECT_EQ(query.Text(), "INSERT INTO t VALUES (:b, :c)\r\n");
}

// Counts the property-change notices that end every change of the text.
class CountingQuery : public TQDBQuery {
public:
  // The event is passed on after counting, so the query still reacts to it as it would without the
  // counter.
  void DataEvent(plat::TDataEvent Event, const plat::TField* Field, int Distance) override {
    if (Event == plat::dePropertyChange) ++TextChanges;
    TQDBQuery::DataEvent(Event, Field, Distance);
  }
  int TextChanges = 0;
};

TEST_F(QueryParamsTest, EachAssignmentOfTheTextIsOneChange) {
  CountingQuery query;
  plat::TStringList lines;
  lines.SetText("INSERT INTO t\nVALUES\n(:a)");
  query.SetSQL(lines);
  // Three lines assigned together raise one notice, not one for each line. Assigning an equal text
  // raises none, and SetText on the list itself counts like SetSQL.
  EXPECT_EQ(query.TextChanges, 1);
  query.SetSQL(lines);
  EXPECT_EQ(query.TextChanges, 1) << "the same text again";
  query.SQL().SetText("INSERT INTO t\nVALUES (:b)");
  EXPECT_EQ(query.TextChanges, 2);
  EXPECT_EQ(Names(query), std::vector<std::string>{"b"});
}

// Writes two hex digits for each byte in memory order, so a little-endian 32-bit 7 reads 07000000.
// A value of size 0 gives an empty string.
std::string HexBytes(const TQDBVariant& Value) {
  std::string text;
  const auto* bytes = static_cast<const std::uint8_t*>(Value.pData());
  for (std::int32_t i = 0; i < Value.DataSize(); ++i) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    text += digits;
  }
  return text;
}

// The processor's copies of the query's parameters.
const TQDBSQLParams& StoredParams(TQDBQuery& Query) {
  // The query must be prepared, since the handle is dereferenced without a check. A handle of
  // another class makes the reference cast throw std::bad_cast.
  return dynamic_cast<TQDBSQLProcessor&>(*Query.StmtHandle()).SQLParams();
}

// The type is checked for nulls too, but the bytes only for a value that is present. Name labels
// the failure with its case.
void ExpectStoredValue(const TQDBSQLParam& Value, const std::string& Name, TQDBBaseFieldType Type, bool Null,
                       const std::string& Bytes) {
  EXPECT_EQ(Value.DataType(), Type) << Name;
  EXPECT_EQ(Value.IsNull(), Null) << Name;
  if (!Null) {
    EXPECT_EQ(HexBytes(Value), Bytes) << Name;
  }
}

TEST_F(QueryParamsTest, EachFrameworkTypeBecomesItsStorageType) {
  struct Case {
    std::string Name;
    plat::TFieldType DataType;
    plat::TVariant Value;
    TQDBBaseFieldType StoredType;
    bool Null;
    std::string Bytes;
  };
  // The time 0.5 is half a day, 43,200,000 milliseconds or 0x02932E00, stored low byte first as
  // 002E9302. A string keeps its terminating zero in the stored size (616200 for "ab"), while the
  // memo types do not (7879 for "xy"). A null keeps the type it was declared with, and an untyped
  // parameter takes its storage type from its value, if it has one.
  const std::vector<Case> cases = {
      {"integer", plat::ftInteger, plat::TVariant::FromInteger(7), bftSignedInt32, false, "07000000"},
      {"string", plat::ftString, plat::TVariant::FromString("ab"), bftVarchar, false, "616200"},
      {"float", plat::ftFloat, plat::TVariant::FromDouble(1.5), bftDouble, false, "000000000000F83F"},
      {"time", plat::ftTime, plat::TVariant::FromDate(0.5), bftTime, false, "002E9302"},
      {"blob", plat::ftBlob, plat::TVariant::FromBytes({0, 1, 2}), bftBlob, false, "000102"},
      {"graphic", plat::ftGraphic, plat::TVariant::FromBytes({9}), bftBlob, false, "09"},
      {"memo", plat::ftMemo, plat::TVariant::FromString("xy"), bftVarchar, false, "7879"},
      {"fmtmemo", plat::ftFmtMemo, plat::TVariant::FromString("z"), bftVarchar, false, "7A"},
      {"widememo", plat::ftWideMemo, plat::TVariant::FromOleStr(u"\u042F"), bftWideVarchar, false, "2F04"},
      {"typednull", plat::ftInteger, plat::TVariant::Null(), bftSignedInt32, true, ""},
      {"untypednull", plat::ftUnknown, plat::TVariant::Null(), bftUnknown, true, ""},
      {"untyped", plat::ftUnknown, plat::TVariant::FromInteger(3), bftSignedInt32, false, "03000000"},
  };
  UseAlias("MEMORY");
  Exec("CREATE TABLE t (a INTEGER, INDEX ia (a))");
  TQDBQuery& query = NewQuery("TRUNCATE t");
  for (const Case& c : cases) {
    // The statement names no parameters, so they are added by hand, after the text has been set.
    // Their order here is the order in which the processor's copies are read below.
    plat::TParam& param = query.Params().Add(c.Name, c.DataType);
    param.SetValue(c.Value);
  }
  // Without this the run would prepare and unprepare by itself, and there would be no processor
  // left to look into.
  query.Prepare();
  query.ExecSQL();
  const TQDBSQLParams& stored = StoredParams(query);
  // A wrong count ends the test here, before the loop asks for items that do not exist.
  ASSERT_EQ(stored.Count(), static_cast<std::int32_t>(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TQDBSQLParam& value = stored.Items(static_cast<std::int32_t>(i));
    const Case& c = cases[i];
    // The processor keeps the name as wide text, so it is converted before the comparison.
    EXPECT_EQ(plat::WideToAnsi(value.Name), c.Name);
    ExpectStoredValue(value, c.Name, c.StoredType, c.Null, c.Bytes);
  }
}

TEST_F(QueryParamsTest, EachRunCopiesTheValuesOverThoseOfTheRunBefore) {
  struct Value {
    plat::TFieldType DataType;
    plat::TVariant Value;
  };
  struct Case {
    std::string Name;
    Value First, Second;
    TQDBBaseFieldType StoredType;
    bool Null;
    std::string Bytes;
  };
  // Each case gives the value of the first run, that of the second, and what must be stored after
  // the second. The text grows from "ab" to "xyz" and the BLOB shrinks from three bytes to one, so
  // a size left over from the first run would show. Other cases go into and out of null, or change
  // the type from integer to string.
  const std::vector<Case> cases = {
      {"sametype", {plat::ftInteger, plat::TVariant::FromInteger(7)}, {plat::ftInteger, plat::TVariant::FromInteger(9)},
       bftSignedInt32, false, "09000000"},
      {"becomesnull", {plat::ftInteger, plat::TVariant::FromInteger(7)}, {plat::ftInteger, plat::TVariant::Null()},
       bftSignedInt32, true, ""},
      {"leavesnull", {plat::ftInteger, plat::TVariant::Null()}, {plat::ftInteger, plat::TVariant::FromInteger(5)},
       bftSignedInt32, false, "05000000"},
      {"longertext", {plat::ftString, plat::TVariant::FromString("ab")}, {plat::ftString, plat::TVariant::FromString("xyz")},
       bftVarchar, false, "78797A00"},
      {"newtype", {plat::ftInteger, plat::TVariant::FromInteger(7)}, {plat::ftString, plat::TVariant::FromString("ab")},
       bftVarchar, false, "616200"},
      {"float", {plat::ftFloat, plat::TVariant::FromDouble(1.5)}, {plat::ftFloat, plat::TVariant::FromDouble(2.5)},
       bftDouble, false, "0000000000000440"},
      {"untyped", {plat::ftUnknown, plat::TVariant::FromInteger(3)}, {plat::ftUnknown, plat::TVariant::FromString("q")},
       bftVarchar, false, "7100"},
      {"blob", {plat::ftBlob, plat::TVariant::FromBytes({0, 1, 2})}, {plat::ftBlob, plat::TVariant::FromBytes({5})},
       bftBlob, false, "05"},
  };
  UseAlias("MEMORY");
  Exec("CREATE TABLE t (a INTEGER, INDEX ia (a))");
  TQDBQuery& query = NewQuery("TRUNCATE t");
  for (const Case& c : cases) query.Params().Add(c.Name, c.First.DataType).SetValue(c.First.Value);
  query.Prepare();
  query.ExecSQL();
  for (const Case& c : cases) {
    plat::TParam& param = query.ParamByName(c.Name);
    param.SetDataType(c.Second.DataType);
    param.SetValue(c.Second.Value);
  }
  // There is no new Prepare between the runs, so the same processor has to take over the changed
  // types and values.
  query.ExecSQL();
  const TQDBSQLParams& stored = StoredParams(query);
  ASSERT_EQ(stored.Count(), static_cast<std::int32_t>(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    ExpectStoredValue(stored.Items(static_cast<std::int32_t>(i)), c.Name, c.StoredType, c.Null, c.Bytes);
  }
}

TEST_F(QueryParamsTest, ParametersReachTheStatement) {
  UseAlias("Book");
  Exec("CREATE TABLE t (a INTEGER, INDEX ia (a))");
  TQDBQuery& query = NewQuery("INSERT INTO t VALUES (:a)");
  // One preparation serves both runs. The values go in as 4 and then 2, and come back as 2, 4
  // because ValuesOfT reads along the index ia.
  query.Prepare();
  for (int value : {4, 2}) {
    // The upper-case name finds the parameter written :a in the text.
    query.ParamByName("A").SetValue(plat::TVariant::FromInteger(value));
    query.ParamByName("A").SetDataType(plat::ftInteger);
    query.ExecSQL();
  }
  EXPECT_EQ(ValuesOfT(), (std::vector<int>{2, 4}));
}

}  // namespace
}  // namespace qdb::test
