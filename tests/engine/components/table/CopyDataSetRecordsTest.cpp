// The record copy between any two datasets: the progress schedule, the log lines, the
// stop, missing columns, field and post errors with and without IgnoreErrors, and the
// source back on its record on every path.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/components/table/QDBCopyDataSetRecords.h"
#include "platform/data/IntegerField.h"
#include "platform/data/StringField.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/dataset/TestDataSet.h"

namespace qdb::test {
namespace {

using namespace plat;

// A source of ID and NAME rows 1 "n1", 2 "n2", ... that may count its records wrongly.
class CountingDataSet : public TTestDataSet {
public:
  // Columns must be set before the rows are added. With Rows = 2 the data is {1, "n1"} and {2,
  // "n2"}. Count changes only what the dataset reports, never how many rows can be walked.
  explicit CountingDataSet(int Rows, std::optional<int> Count = std::nullopt) : FCount(Count) {
    SetName("S");
    Columns = {{"ID", ftInteger}, {"NAME", ftString, 10}};
    for (int i = 1; i <= Rows; ++i) AddRow({Native<std::int32_t>(i), Text("n" + std::to_string(i))});
    Logging = false;
  }

protected:
  // Without a given count the real one is returned; otherwise any number is passed on as it is,
  // including -1 and 0.
  int GetRecordCount() override { return FCount ? *FCount : TTestDataSet::GetRecordCount(); }

private:
  std::optional<int> FCount;
};

struct Dest : TTestDataSet {
  // The dataset is open once constructed, so its columns have to come in through Made and cannot
  // be changed afterwards by a test.
  explicit Dest(std::vector<TTestColumn> Made = {{"ID", ftInteger}, {"NAME", ftString, 10}}) {
    SetName("D");
    Columns = std::move(Made);
    Logging = false;
    Open();
  }
  // Text is cut at the first zero byte, so a ten-character column holding "n2" and padding gives
  // "n2". A null value comes back as the word "null", which no source row contains.
  std::string Stored(int Row, int Column) const {
    const TTestValue value = Value(Row, Column);
    return value ? std::string(value->begin(), std::find(value->begin(), value->end(), 0)) : "null";
  }
  // The row whose first column holds Id; rows go in before the current one, so their
  // order is not the source's.
  int RowOf(std::int32_t Id) const {
    // The null check comes first, since the value is read through its pointer. The result is -1
    // when no row matches, so callers assert that it is not negative before using it as an index.
    for (int row = 0; row < RowCount(); ++row)
      if (Value(row, 0) && *reinterpret_cast<const std::int32_t*>(Value(row, 0)->data()) == Id) return row;
    return -1;
  }
};

// One copy with its log, its stop flag and the progress calls it made (the records in
// Dest at each call, the percentage).
struct Copy {
  // Log and Reports grow with each run and Continue may be cleared, so each copy needs a fresh
  // object.
  std::string Log;
  bool Continue = true;
  std::vector<std::pair<int, int>> Reports;
  bool StopAtFirstReport = false;

  bool Run(TDataSet& Source, TTestDataSet& Target, bool IgnoreErrors, int Min = 0, int Max = 100) {
    return CopyDataSetRecords(Source, Source, Target, Log, Continue, IgnoreErrors, false,
                              [&](TComponent&, int Percent, bool& Go) {
                                // The report is recorded before the stop is requested, so the
                                // report that stops the copy is also counted.
                                Reports.emplace_back(Target.RowCount(), Percent);
                                if (StopAtFirstReport) Go = false;
                              },
                              Min, Max);
  }
};

struct ScheduleCase {
  int Rows;
  std::optional<int> Counted;
  // How many records Dest holds at each of the first reports.
  std::vector<int> FirstReportsAfter;
};

TEST(CopyDataSetRecordsTest, ProgressComesAfterTheFirstRecordThenEveryStepOfAtMostThirtyWithinTheRange) {
  // The first report follows record 1 and the next ones come at a fixed step: 11 for 1000 rows (1,
  // 12, 23) and the largest step, 30, for 10000 rows (1, 31, 61). Counts of -1, 0 and 10 give a
  // step of 1.
  const std::vector<ScheduleCase> cases = {
      {1000, std::nullopt, {1, 12, 23}},
      {10000, std::nullopt, {1, 31, 61}},
      {50, -1, {1, 2, 3}},  // a count the dataset cannot give
      {50, 0, {1, 2, 3}},
      {500, 10, {1, 2, 3}},  // more records walked than counted
  };
  for (const ScheduleCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Rows) + " rows");
    CountingDataSet source(c.Rows, c.Counted);
    source.Open();
    Dest dest;
    Copy copy;
    EXPECT_TRUE(copy.Run(source, dest, false));
    // A wrong count may only affect the reports; every row is copied all the same.
    EXPECT_EQ(dest.RowCount(), c.Rows);
    // Guards the indexing in the loop below, which looks only at the first reports.
    ASSERT_GE(copy.Reports.size(), c.FirstReportsAfter.size());
    for (std::size_t i = 0; i < c.FirstReportsAfter.size(); ++i) EXPECT_EQ(copy.Reports[i].first, c.FirstReportsAfter[i]);
    // The limit matters most where 500 rows are walked against a count of 10: an unlimited
    // percentage would run to 5000.
    for (const auto& report : copy.Reports) {
      EXPECT_GE(report.second, 0);
      EXPECT_LE(report.second, 100);
    }
    EXPECT_EQ(copy.Log, "");
  }
}

TEST(CopyDataSetRecordsTest, AnEmptySourcePostsNothingAndReportsNothing) {
  CountingDataSet source(0);
  source.Open();
  Dest dest;
  Copy copy;
  // An empty source is a success, and not even a closing report is made.
  EXPECT_TRUE(copy.Run(source, dest, false));
  EXPECT_EQ(dest.RowCount(), 0);
  EXPECT_TRUE(copy.Reports.empty());
}

TEST(CopyDataSetRecordsTest, AStopAtTheFirstReportLeavesOneRecordAndItsLogLine) {
  CountingDataSet source(100);
  source.Open();
  Dest dest;
  Copy copy;
  copy.StopAtFirstReport = true;
  // A stop makes the result false even though errors are ignored. The report comes after the
  // record is posted, so one record is already in Dest.
  EXPECT_FALSE(copy.Run(source, dest, true));
  EXPECT_EQ(dest.RowCount(), 1);
  EXPECT_EQ(copy.Log, "Terminated by User.\r\n");
}

TEST(CopyDataSetRecordsTest, ColumnsTheDestinationLacksAreLeftOutAndTheOthersCopied) {
  CountingDataSet source(3);
  source.Open();
  // ID has no column to go to and EXTRA has no source, yet the copy returns true: differing
  // columns are not errors. NAME is column 0 here and EXTRA column 1.
  Dest dest({{"NAME", ftString, 10}, {"EXTRA", ftInteger}});
  Copy copy;
  EXPECT_TRUE(copy.Run(source, dest, false));
  ASSERT_EQ(dest.RowCount(), 3);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(dest.Stored(row, 1), "null");
  // Only the first letter is checked, because the rows of Dest are not in the order of the source.
  EXPECT_EQ(dest.Stored(0, 0).substr(0, 1), "n");
}

// A source whose NAME values "n1", "x", "n3": the second does not convert into an
// integer column NAME of the destination.
struct ErrorCase {
  std::string Name;
  std::vector<TTestColumn> DestColumns;
  std::set<std::string> DestFailOn;
  // The whole log when the error is raised, but only its beginning when errors are ignored, since
  // later records add lines of their own.
  std::string Line;
};

TEST(CopyDataSetRecordsTest, FieldAndPostErrorsAreLoggedAndRaisedOrSkippedWithTheSourceBackOnItsRecord) {
  // The field case puts "n1" into an integer column; the post case has matching columns and lets
  // InternalPost fail. Both name record #1 although the source stands on record 2, because the
  // copy starts from the first record.
  const std::vector<ErrorCase> cases = {
      {"field",
       {{"ID", ftInteger}, {"NAME", ftInteger}},
       {},
       "Error copying table \"unknown\". Record #1, field 'NAME' was copied with Null value due to error: "
       "'n1' is not a valid floating point value\r\n"},
      {"post",
       {{"ID", ftInteger}, {"NAME", ftString, 10}},
       {"InternalPost"},
       "Error copying table \"unknown\". Record #1 was not imported due to error: Injected failure in "
       "InternalPost\r\n\r\n"},
  };
  for (const ErrorCase& c : cases) {
    for (const bool ignoreErrors : {false, true}) {
      SCOPED_TRACE(c.Name + (ignoreErrors ? " ignored" : " raised"));
      CountingDataSet source(3);
      source.Open();
      // The middle one of three records, so a return to it cannot be confused with being left on
      // the first or the last.
      source.Next();  // on record 2
      Dest dest(c.DestColumns);
      dest.FailOn = c.DestFailOn;
      Copy copy;
      if (ignoreErrors) {
        // Ignored errors still make the result false, which is how a caller learns that something
        // was skipped or set to null.
        EXPECT_FALSE(copy.Run(source, dest, true));
        EXPECT_EQ(copy.Log.substr(0, c.Line.size()), c.Line);
      } else {
        EXPECT_THROW(copy.Run(source, dest, false), plat::Exception);
        EXPECT_EQ(copy.Log, c.Line);
      }
      // Checked after the exception as well as after the full run. Dest must be back in browse
      // state too, with no half-made record left from a failed post.
      EXPECT_EQ(source.ActiveRowId(), 2);
      EXPECT_EQ(dest.State(), dsBrowse);
    }
  }
}

TEST(CopyDataSetRecordsTest, AFieldValueThatFailsLeavesTheColumnNullAndTheRecordPosted) {
  CountingDataSet source(2);
  source.Open();
  Dest dest({{"ID", ftInteger}, {"NAME", ftInteger}});
  Copy copy;
  // Both names fail to convert, yet both records are posted with their ID. A field error costs the
  // value, while a post error costs the record.
  EXPECT_FALSE(copy.Run(source, dest, true));
  ASSERT_EQ(dest.RowCount(), 2);
  ASSERT_GE(dest.RowOf(2), 0);
  EXPECT_FALSE(dest.Value(dest.RowOf(2), 1).has_value());
}

// Persistent fields made before the source opens, in Names' order.
void AddPersistentFields(TTestDataSet& DataSet, const std::vector<std::string>& Names) {
  for (const std::string& name : Names) {
    // The name ID gives an integer field and every other name a ten-character string field. The
    // casts give both branches one type, which the conditional operator needs.
    TField* field = name == "ID" ? static_cast<TField*>(new TIntegerField(&DataSet))
                                 : static_cast<TField*>(new TStringField(&DataSet, 10));
    field->SetFieldName(name);
    field->SetDataSet(&DataSet);
  }
}

TEST(CopyDataSetRecordsTest, PersistentFieldsInAnotherOrderCopyIntoTheColumnsOfTheirNames) {
  CountingDataSet source(2);
  // The fields are in the opposite order to the columns, so a copy by position would put names
  // into ID. Finding ID 2 with "n2" shows that names decide.
  AddPersistentFields(source, {"NAME", "ID"});
  source.Open();
  Dest dest;
  Copy copy;
  EXPECT_TRUE(copy.Run(source, dest, false));
  ASSERT_EQ(dest.RowCount(), 2);
  ASSERT_GE(dest.RowOf(2), 0);
  EXPECT_EQ(dest.Stored(dest.RowOf(2), 1), "n2");
}

TEST(CopyDataSetRecordsTest, ADefinitionWithoutAFieldObjectIsLoggedAndRaisedAs10499OrSkipped) {
  const std::string line = "Field 'NAME' of table 'unknown' has a data type that is not supported\r\n";
  {
    CountingDataSet source(2);
    // Only ID gets a field object, so NAME remains a definition without one.
    AddPersistentFields(source, {"ID"});
    source.Open();
    Dest dest;
    Copy copy;
    EXPECT_QDB_ERROR(copy.Run(source, dest, false), 10499,
                     "Field 'NAME' of table 'unknown' has a data type that is not supported - Native error: 10499");
    // The log holds the bare message; the native error suffix appears only in the exception.
    EXPECT_EQ(copy.Log, line);
  }
  CountingDataSet source(2);
  AddPersistentFields(source, {"ID"});
  source.Open();
  Dest dest;
  Copy copy;
  EXPECT_FALSE(copy.Run(source, dest, true));
  // The line is written once for each of the two records, which are still posted with a null NAME.
  EXPECT_EQ(copy.Log, line + line);
  ASSERT_EQ(dest.RowCount(), 2);
  ASSERT_GE(dest.RowOf(2), 0);
  EXPECT_EQ(dest.Stored(dest.RowOf(2), 1), "null");
}

}  // namespace
}  // namespace qdb::test
