// The engine dataset's filters, searches, projection and provider support over a
// MEMORY table, with the scripted expressions standing in for the expression layer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessioncomponents/QDBSession.h"
#include "engine/components/sessioncomponents/QDBSessionList.h"
#include "platform/data/ApplicationExceptionHandler.h"
#include "platform/data/IntegerField.h"
#include "platform/rtl/StringList.h"
#include "platform/text/CodePage.h"
#include "tests/engine/components/EngineFixture.h"
#include "tests/engine/components/datasets/doubles/ScriptedTextExpression.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/cursor/CursorTable.h"
#include "tests/support/cursor/TestTableDataSet.h"

namespace qdb::test {
namespace {

// Names are written as UTF-16 literals and converted here, so the stored values, the filter texts,
// the search keys and the expected results all pass through the same conversion and can be
// compared byte for byte.
std::string Ansi(const std::u16string& Text) { return plat::WideToAnsi(Text); }

// The elements stand in the order of the field list "Kind;Name", because a search over several
// fields pairs names and values by position.
plat::TVariant KindAndName(std::int32_t Kind, const std::u16string& Name) {
  return plat::TVariant::FromArray({plat::TVariant::FromInteger(Kind), plat::TVariant::FromString(Ansi(Name))});
}

// Gives each test a session on a fresh five-record table. The expected ID lists in the tests
// follow from these rows, so a changed Kind or a new row shifts most of them.
class DataSetFiltersTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    Session = Connect("MEMORY");
    CreateTable(*Session, "Dishes", {{"ID", aftInteger}, {"Name", aftString, 40}, {"Kind", aftInteger}}, {});
    CursorTable table(*Session, "Dishes");
    // IDs run from 1 to 5 in insertion order, with Kinds 1, 1, 2, 2, 3. Kinds 1 and 2 each have
    // two records, which lets the tests tell the first match from a later one and lets distinct
    // drop something.
    table.Append({1, Ansi(u"Борщ украинский"), 1});
    table.Append({2, Ansi(u"Щи"), 1});
    table.Append({3, Ansi(u"Блины"), 2});
    table.Append({4, Ansi(u"Оладьи"), 2});
    table.Append({5, Ansi(u"Компот"), 3});
  }
  void TearDown() override {
    // The handler one test installs holds a reference to a local vector of that test, so it must
    // not outlive the test.
    plat::SetApplicationExceptionHandler(nullptr);
    Session.reset();
    EngineTest::TearDown();
  }

  // The dataset gets a bare pointer to the fixture's session, so it has to die before TearDown
  // resets Session; as a local of the test body it does. Pass false to set properties, or create
  // fields, before the first open.
  std::unique_ptr<TestTableDataSet> Dishes(bool Open = true) {
    auto ds = std::make_unique<TestTableDataSet>(Session.get(), "Dishes");
    ds->SetDatabaseName("MEMORY");
    if (Open) ds->Open();
    return ds;
  }
  static int ID(TestTableDataSet& DataSet) { return DataSet.FieldByName("ID")->AsInteger(); }
  // Walking moves the dataset: it ends at Eof, no longer on the record it started from. Tests that
  // check the position afterwards rely on this.
  static std::vector<int> WalkIDs(TestTableDataSet& DataSet) {
    std::vector<int> ids;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) ids.push_back(ID(DataSet));
    return ids;
  }
  // A handler that accepts only the records whose ID is not Rejected.
  static plat::TDataSet::TFilterRecordEvent Rejecting(int Rejected) {
    // Rejected is captured by value, since the handler is called long after Rejecting has
    // returned.
    return [Rejected](plat::TDataSet& DataSet, bool& Accept) {
      Accept = DataSet.FieldByName("ID")->AsInteger() != Rejected;
    };
  }

  // As a member it is constructed before SetUp and destroyed after TearDown; declared ahead of
  // Session, it also outlives the session.
  RegisteredScriptedExpressions Expressions;
  std::unique_ptr<TQDBLocalSession> Session;
};

// --- Filters ---------------------------------------------------------------------------

TEST_F(DataSetFiltersTest, AFilterSetOnAClosedDataSetIsAppliedWhenItOpens) {
  auto ds = Dishes(false);
  // Neither setter needs a cursor: text and switch are only kept here, and the open puts them into
  // effect.
  ds->SetFilterText("Kind = 2");
  ds->SetFiltered(true);
  EXPECT_FALSE(ds->Active());
  ds->Open();
  EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{3, 4}));
}

TEST_F(DataSetFiltersTest, FilteredOnGoesToTheFirstMatchAndOffShowsEveryRecordAgain) {
  auto ds = Dishes();
  // Kind >= 2 leaves 3, 4 and 5, and ID <> 4 then takes out 4, so 3 and 5 remain.
  ds->SetFilterText("Kind >= 2 AND ID <> 4");
  EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{1, 2, 3, 4, 5})) << "the text waits for Filtered";
  ds->Next();
  // The walk above left the dataset at its end, so standing on 3 now means that switching the
  // filter on moved it to the first match.
  ds->SetFiltered(true);
  EXPECT_EQ(ID(*ds), 3);
  EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{3, 5}));
  ds->SetFilterText("Name = '" + Ansi(u"Щи") + "'");
  EXPECT_EQ(ID(*ds), 2) << "a new text on a filtered dataset acts at once";
  ds->SetFiltered(false);
  EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(DataSetFiltersTest, TheRecordFilterEventJudgesWhileFiltered) {
  auto ds = Dishes();
  // Filtered goes on with neither text nor handler, so whatever is assigned below has to take
  // effect by itself.
  ds->SetFiltered(true);
  ds->SetOnFilterRecord([](plat::TDataSet&, bool&) {});
  EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{1, 2, 3, 4, 5})) << "a handler that never sets Accept accepts";
  ds->SetOnFilterRecord(Rejecting(1));
  EXPECT_EQ(ID(*ds), 2) << "assigned while filtered it acts at once";
  // Record 1, rejected until now, comes back and 3 drops out: no verdict of the former handler
  // survives the exchange.
  ds->SetOnFilterRecord(Rejecting(3));
  EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{1, 2, 4, 5})) << "a handler replacing another judges afresh";
  // Text and handler must both accept: Kind = 2 gives 3 and 4, the handler still rejects 3, and
  // only 4 is left.
  ds->SetFilterText("Kind = 2");
  EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{4}));
  ds->SetOnFilterRecord(nullptr);
  EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{3, 4})) << "removed, the text alone judges";
  ds->SetFiltered(false);
  ds->SetOnFilterRecord(Rejecting(1));
  EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{1, 2, 3, 4, 5})) << "not filtered, the handler does not judge";
}

TEST_F(DataSetFiltersTest, AnExceptionOfTheHandlerGoesToTheApplicationAndTheVerdictStands) {
  std::vector<std::string> reported;
  plat::SetApplicationExceptionHandler(
      [&](plat::TComponent*, const std::exception& Error) { reported.push_back(Error.what()); });
  auto ds = Dishes();
  ds->SetOnFilterRecord([](plat::TDataSet& DataSet, bool& Accept) {
    const int id = DataSet.FieldByName("ID")->AsInteger();
    // Accept is set before the throw, to false for 2 and to true for 4. Record 4 staying and 2
    // going shows that the value at the moment of the throw counts, not a fixed answer for failed
    // calls.
    if (id == 2 || id == 4) {
      Accept = id == 4;
      throw std::runtime_error("no judgement of " + std::to_string(id));
    }
  });
  ds->SetFiltered(true);
  EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{1, 3, 4, 5}));
  // Only the first report is checked; how often the handler is asked about a record while the
  // dataset moves is left open.
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.front(), "no judgement of 2");
  EXPECT_EQ(ds->State(), plat::dsBrowse);
}

TEST_F(DataSetFiltersTest, FindHonoursTextAndHandlerOnAnUnfilteredDataSetWhileNextVisitsEveryRecord) {
  auto ds = Dishes();
  // The text passes 1 to 4 and the handler takes out 1, so the Find methods can stop only on 2, 3
  // and 4.
  ds->SetFilterText("Kind <= 2");
  ds->SetOnFilterRecord(Rejecting(1));
  struct Step {
    const char* Name;
    bool (plat::TDataSet::*Find)();
    bool Found;
    int ID;
  };
  // The steps are one sequence, each starting where the one before ended: 2, 3, 4, 3, 2. The last
  // FindPrior has only the rejected record 1 before it, so it answers false and the dataset stays
  // on 2.
  const Step steps[] = {
      {"FindFirst", &plat::TDataSet::FindFirst, true, 2}, {"FindNext", &plat::TDataSet::FindNext, true, 3},
      {"FindLast", &plat::TDataSet::FindLast, true, 4},   {"FindPrior", &plat::TDataSet::FindPrior, true, 3},
      {"FindFirst", &plat::TDataSet::FindFirst, true, 2}, {"FindPrior", &plat::TDataSet::FindPrior, false, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    EXPECT_EQ(((*ds).*step.Find)(), step.Found);
    EXPECT_EQ(ds->Found(), step.Found);
    EXPECT_EQ(ID(*ds), step.ID);
  }
  ds->Next();
  EXPECT_EQ(ID(*ds), 3);
  // Records 1 and 5, which Find would not stop on, are visited again: the searches switched no
  // filter on behind them.
  EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_FALSE(ds->Filtered());
}

TEST_F(DataSetFiltersTest, AFilterTextThatDoesNotParseKeepsThePreviousFilter) {
  auto ds = Dishes();
  ds->SetFilterText("Kind = 2");
  ds->SetFiltered(true);
  // An unknown operator, an unknown field and a missing operand all come out as the same code.
  for (const char* bad : {"Kind ~ 2", "Colour = 1", "Kind = 2 AND"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Raised([&] { ds->SetFilterText(bad); }).NativeError, 30069);
    EXPECT_EQ(ds->Filter(), "Kind = 2");
    EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{3, 4}));
  }
  // While unfiltered, the faulty text is taken without an error; the error comes only when
  // Filtered goes on, and the switch then stays off.
  ds->SetFiltered(false);
  ds->SetFilterText("Kind ~ 2");
  EXPECT_EQ(Raised([&] { ds->SetFiltered(true); }).NativeError, 30069);
  EXPECT_FALSE(ds->Filtered());
  EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(DataSetFiltersTest, WithoutAnExpressionLayerFiltersAndSearchesRaiseAClearError) {
  // Takes away the scripted expressions that the fixture provides. Setting the text below still
  // succeeds, because an unfiltered dataset does not evaluate it.
  RegisterExpressionService(nullptr);
  auto ds = Dishes();
  ds->SetFilterText("Kind = 2");
  const std::string message = "Expressions are not available: no expression layer is registered - Native error: 30609";
  EXPECT_QDB_ERROR(ds->SetFiltered(true), 30609, message);
  EXPECT_QDB_ERROR(ds->Locate("ID", plat::TVariant::FromInteger(3), 0), 30609, message);
  EXPECT_QDB_ERROR(ds->Lookup("ID", plat::TVariant::FromInteger(3), "Name"), 30609, message);
  EXPECT_QDB_ERROR(ds->Handle()->IsAnyRecordMatchCondition("ID", doEQ, TQDBVariant()), 30609, message);
  EXPECT_EQ(ds->State(), plat::dsBrowse);
  ds->SetOnFilterRecord(Rejecting(1));
  ds->SetFilterText("");
  ds->SetFiltered(true);
  EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{2, 3, 4, 5})) << "the record filter needs no expression";
}

// --- Searching -------------------------------------------------------------------------

TEST_F(DataSetFiltersTest, LocateFindsTheFirstRecordWithTheKeys) {
  struct Case {
    const char* Fields;
    plat::TVariant Keys;
    plat::TLocateOptions Options;
    int FoundID;  // 0: none
  };
  // The stored name is longer than the key "Борщ" and begins with a capital, so the lower-case key
  // needs both options to match. Kind 2 fits 3 and 4, and the first wins. Kind 1 and "Оладьи" both
  // occur, but never in one record, so that pair finds nothing.
  const Case cases[] = {
      {"Name", plat::TVariant::FromString(Ansi(u"борщ")), plat::loCaseInsensitive | plat::loPartialKey, 1},
      {"Name", plat::TVariant::FromString(Ansi(u"борщ")), 0, 0},
      {"Name", plat::TVariant::FromString(Ansi(u"борщ")), plat::loPartialKey, 0},
      {"Name", plat::TVariant::FromString(Ansi(u"Борщ")), plat::loPartialKey, 1},
      {"Name", plat::TVariant::FromString(Ansi(u"Оладьи")), 0, 4},
      {"Kind", plat::TVariant::FromInteger(2), 0, 3},
      {"Kind;Name", KindAndName(2, u"Оладьи"), 0, 4},
      {"Kind;Name", KindAndName(1, u"Оладьи"), 0, 0},
  };
  auto ds = Dishes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Fields);
    // Starting from the last record, each expected match lies behind the current position, so
    // Locate has to search from the beginning. No case expects 5, so standing on 5 afterwards can
    // only mean a miss that left the position alone.
    ds->Last();
    EXPECT_EQ(ds->Locate(c.Fields, c.Keys, c.Options), c.FoundID != 0);
    EXPECT_EQ(ID(*ds), c.FoundID != 0 ? c.FoundID : 5);
    EXPECT_EQ(ds->State(), plat::dsBrowse);
  }
  // A single value counts as one key against two field names. The mismatch is an error, not a
  // search on the first field alone.
  EXPECT_QDB_ERROR(ds->Locate("Kind;Name", plat::TVariant::FromInteger(2), 0), 30112,
                   "Count of FieldNames (2) not equal counts of KeyValues (1) - Native error: 30112");
  EXPECT_EQ(ds->State(), plat::dsBrowse);
}

TEST_F(DataSetFiltersTest, LookupGivesTheFoundRecordsValuesAndKeepsTheActiveRecord) {
  auto ds = Dishes();
  // The test stands on 2, which no Lookup below finds, so a moved position would show.
  ds->Next();
  EXPECT_TRUE(ds->Lookup("ID", plat::TVariant::FromInteger(9), "Name").IsNull());
  EXPECT_EQ(ID(*ds), 2);
  EXPECT_EQ(ds->Lookup("ID", plat::TVariant::FromInteger(3), "Name"), plat::TVariant::FromString(Ansi(u"Блины")));
  // One result field gives a plain value, several give an array in the order of the list.
  EXPECT_EQ(ds->Lookup("Name", plat::TVariant::FromString(Ansi(u"Компот")), "ID;Kind"),
            plat::TVariant::FromArray({plat::TVariant::FromInteger(5), plat::TVariant::FromInteger(3)}));
  EXPECT_EQ(ID(*ds), 2);
  EXPECT_EQ(ds->State(), plat::dsBrowse);
  // The last Lookup found 5. Next reaching 3 shows that the cursor's own place was restored too,
  // not only the field values of record 2.
  ds->Next();
  EXPECT_EQ(ID(*ds), 3);
}

TEST_F(DataSetFiltersTest, LookupComputesTheCalculatedFieldsOfTheRecordFound) {
  auto ds = Dishes(false);
  // The calculated field has to exist before the open, so the table's own fields are created by
  // hand beside it, from definitions read while the dataset is still closed.
  ds->FieldDefs().Update();
  for (int i = 0; i < ds->FieldDefs().Count(); ++i) ds->FieldDefs()[i].CreateField(ds.get())->SetDataSet(ds.get());
  auto* twice = new plat::TIntegerField(ds.get());
  twice->SetFieldName("Twice");
  twice->SetFieldKind(plat::fkCalculated);
  twice->SetDataSet(ds.get());
  ds->OnCalcFields = [](plat::TDataSet& d) {
    d.FieldByName("Twice")->SetAsInteger(2 * d.FieldByName("ID")->AsInteger());
  };
  ds->Open();
  // The found record 4 gives 2 * 4 = 8, while the active record 1 must keep its own 2 afterwards.
  EXPECT_EQ(ds->Lookup("ID", plat::TVariant::FromInteger(4), "Twice;Kind"),
            plat::TVariant::FromArray({plat::TVariant::FromInteger(8), plat::TVariant::FromInteger(2)}));
  EXPECT_EQ(ds->FieldByName("Twice")->AsInteger(), 2);
}

TEST_F(DataSetFiltersTest, TheAnyRecordTestAsksTheWholeTable) {
  auto ds = Dishes();
  struct Case {
    TQDBDataOperator Operator;
    std::int32_t Value;
    bool Any;
  };
  // The dataset stands on record 1 throughout, so a true answer for ID = 3 comes from the table,
  // not the current record. The range cases sit on the edges: > 4 is met by 5 alone, > 5 by none.
  for (const Case& c : {Case{doEQ, 3, true}, Case{doEQ, 7, false}, Case{doGT, 4, true}, Case{doGT, 5, false},
                        Case{doLE, 1, true}, Case{doLT, 1, false}, Case{doNE, 1, true}}) {
    TQDBVariant value;
    value.SetAsInteger(c.Value);
    EXPECT_EQ(ds->Handle()->IsAnyRecordMatchCondition("ID", c.Operator, value), c.Any) << c.Operator << c.Value;
  }
}

TEST_F(DataSetFiltersTest, OperationsWithoutACursorRaiseTheirCodes) {
  auto ds = Dishes(false);
  auto names = StringList({"ID"});
  struct Case {
    const char* Name;
    std::function<void()> Call;
    std::int32_t Code;
    const char* Message;
  };
  // Lookup on a closed dataset reports the code and wording of LOCATE, the same as LocateRecord.
  const Case cases[] = {
      {"ActivateFilters", [&] { ds->ActivateFilters(); }, 10269, "Nil pointer occured"},
      {"DeactivateFilters", [&] { ds->DeactivateFilters(); }, 10270, "Nil pointer occured"},
      {"Locate", [&] { ds->LocateRecord("ID", plat::TVariant::FromInteger(1), 0); }, 10271,
       "Cannot perform LOCATE on a closed dataset"},
      {"Lookup", [&] { ds->Lookup("ID", plat::TVariant::FromInteger(1), "ID"); }, 10271,
       "Cannot perform LOCATE on a closed dataset"},
      {"SetSQLFilter", [&] { ds->SetSQLFilter(nullptr, nullptr, nullptr); }, 10300, "Nil pointer occured"},
      {"ApplyProjection", [&] { ds->ApplyProjection(*names, *names); }, 10320, "Nil pointer occured"},
      {"IsDistinctApplied", [&] { (void)ds->IsDistinctApplied(); }, 10326, "Nil pointer occured"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_QDB_ERROR(c.Call(), c.Code, std::string(c.Message) + " - Native error: " + std::to_string(c.Code));
  }
}

// --- Projection --------------------------------------------------------------------------

TEST_F(DataSetFiltersTest, AProjectionShowsOnlyTheListedFieldsUnderTheirAliases) {
  auto ds = Dishes();
  // Kept to compare later: the projection reopens the dataset but must not exchange the cursor
  // beneath it.
  TQDBCursor* cursor = ds->Handle();
  // The two lists pair up by position: Name is shown as Dish, while ID gets no alias and keeps its
  // name. The fields take the order of the list, not that of the table.
  ds->ApplyProjection(*StringList({"Name", "ID"}), *StringList({"Dish", ""}));
  EXPECT_EQ(ds->Handle(), cursor) << "the same cursor";
  ASSERT_EQ(ds->Fields().Count(), 2);
  EXPECT_EQ(ds->Fields()[0]->FieldName(), "Dish");
  EXPECT_EQ(ds->Fields()[1]->FieldName(), "ID");
  EXPECT_EQ(ds->FindField("Kind"), nullptr);
  ds->Last();
  EXPECT_EQ(ds->FieldByName("Dish")->AsString(), Ansi(u"Компот"));
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 5);
  // The mark and any extra database flag used during the reopening must be gone once the
  // projection is in place.
  EXPECT_FALSE(cursor->FSettingProjection);
  EXPECT_EQ(ds->DBFlags(), 1);
}

TEST_F(DataSetFiltersTest, AFailedReopenLeavesTheDataSetOpenUnprojectedOnItsCursor) {
  auto ds = Dishes();
  TQDBCursor* cursor = ds->Handle();
  // InternalOpen fails a single time, so the reopening with the projection throws and a further
  // open can succeed. The caller still gets the exception, but finds an open dataset with all
  // three fields.
  ds->FailOnce = {"InternalOpen"};
  EXPECT_THROW(ds->ApplyProjection(*StringList({"Name"}), *StringList({"Dish"})), std::runtime_error);
  ASSERT_TRUE(ds->Active());
  EXPECT_EQ(ds->Handle(), cursor);
  EXPECT_EQ(ds->Fields().Count(), 3);
  EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(ds->DBFlags(), 1);
  ds->Close();
  // Renaming and then deleting the table shows that, after the close, nothing left from the failed
  // attempt stands in the way. The new name needs a cursor object of its own.
  TQDBLocalCursor table(*Session, "Dishes");
  table.RenameTable("Dishes2");
  TQDBLocalCursor renamed(*Session, "Dishes2");
  renamed.DeleteTable();
}

TEST_F(DataSetFiltersTest, AProjectionHoldsTheDatabaseWhenNothingElseKeepsItConnected) {
  // With this off, a database is let go once no dataset uses it. The projection closes and reopens
  // the only dataset of the default session, so it must hold the database in between.
  DefaultSession().SetKeepConnections(false);
  auto ds = std::make_unique<TestTableDataSet>(nullptr, "Dishes");
  ds->SetDatabaseName("MEMORY");
  ds->Open();
  ds->ApplyProjection(*StringList({"ID", "Kind"}), *StringList({"", "Sort"}));
  ds->Last();
  EXPECT_EQ(ds->FieldByName("Sort")->AsInteger(), 3);
  // The same hold has to carry through the failure path, where the dataset is reopened a second
  // time without the projection.
  ds->FailOnce = {"InternalOpen"};
  EXPECT_THROW(ds->ApplyProjection(*StringList({"Name"}), *StringList({""})), std::runtime_error);
  EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{1, 2, 3, 4, 5}));
  // The dataset goes first, while the setting under test still applies; then the setting is put
  // back, because the default session is shared with other tests.
  ds.reset();
  DefaultSession().SetKeepConnections(true);
}

TEST_F(DataSetFiltersTest, DistinctOnTheCursorIsWhatTheDataSetShows) {
  auto ds = Dishes();
  EXPECT_FALSE(ds->IsDistinctApplied());
  // The three lists run in parallel: field, direction and case handling. Distinct is applied to
  // the cursor directly, so the dataset shows it only after the Refresh below. One record per Kind
  // remains, the first of each: 1, 3 and 5.
  ds->Handle()->ApplyDistinct(*StringList({"Kind"}), *StringList({"ASC"}), *StringList({"CASE"}));
  EXPECT_TRUE(ds->IsDistinctApplied());
  ds->Refresh();
  EXPECT_EQ(WalkIDs(*ds), (std::vector<int>{1, 3, 5}));
}

// --- Provider support -------------------------------------------------------------------

TEST_F(DataSetFiltersTest, ProviderSupportAnswers) {
  auto ds = Dishes();
  EXPECT_EQ(ds->PSGetQuoteChar(), '`');
  EXPECT_TRUE(ds->PSIsSQLBased());
  EXPECT_TRUE(ds->PSIsSQLSupported());
  EXPECT_FALSE(ds->PSInTransaction());
  // The transaction is started on the session, not through the dataset, which has to report it all
  // the same.
  Session->StartTransaction();
  EXPECT_TRUE(ds->PSInTransaction());
  Session->Rollback();
  ds->Last();
  // Clearing the log makes its first entry the first step of PSReset. The reset closes and
  // reopens, which is why the dataset moves from the last record back to 1.
  ds->Log.clear();
  ds->PSReset();
  EXPECT_EQ(ds->Log.front(), "CloseCursor");
  EXPECT_TRUE(ds->Active());
  EXPECT_EQ(ID(*ds), 1);
  ds->Close();
  ds->Log.clear();
  ds->PSReset();
  EXPECT_TRUE(ds->Log.empty()) << "a closed dataset stays closed";
  EXPECT_FALSE(ds->PSInTransaction());
}

TEST_F(DataSetFiltersTest, PSUpdateRecordAsksTheUpdateRecordEvent) {
  auto ds = Dishes();
  // The delta's contents play no part; a second dataset is used so that the handler can recognise
  // it by address.
  auto delta = Dishes();
  EXPECT_FALSE(ds->PSUpdateRecord(plat::ukModify, *delta)) << "no handler";
  struct Case {
    plat::TUpdateAction Set;
    bool Applied;
  };
  for (const Case& c : {Case{plat::uaApplied, true}, Case{plat::uaSkip, false}, Case{plat::uaFail, false}}) {
    std::vector<std::string> calls;
    // The action arrives as uaFail, so a handler that decides nothing refuses the update. Only
    // uaApplied turns the answer to true.
    ds->OnUpdateRecord = [&](plat::TDataSet& Delta, plat::TUpdateKind Kind, plat::TUpdateAction& Action) {
      calls.push_back(std::to_string(Kind) + (Action == plat::uaFail ? " preset" : " not preset") +
                      (&Delta == delta.get() ? " delta" : ""));
      Action = c.Set;
    };
    EXPECT_EQ(ds->PSUpdateRecord(plat::ukDelete, *delta), c.Applied);
    // Exactly one call is expected, and the 2 is the numeric value of ukDelete.
    EXPECT_EQ(calls, (std::vector<std::string>{"2 preset delta"}));
  }
}

}  // namespace
}  // namespace qdb::test
