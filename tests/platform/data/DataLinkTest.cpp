// Data sources and links: what a link hears of its dataset opening, closing,
// scrolling and changing fields, disabled controls, master-detail links and circles.

#include <gtest/gtest.h>

#include "platform/data/ApplicationExceptionHandler.h"
#include "platform/data/DataLink.h"
#include "platform/data/DataSource.h"
#include "platform/data/MasterDataLink.h"
#include "tests/platform/data/DataSetFixture.h"

namespace qdb::test {
namespace {

using namespace plat;

// Checks what reaches a link when its dataset changes, with the calls passing from the dataset
// through a data source to the link. The recording link turns its callbacks into strings, and the
// tests compare whole sequences, so a missing, extra or reordered call fails. Master-detail tests
// add a second dataset that follows the first through a master link. The rest covers links that
// throw, disabled controls, circular chains and objects freed while others still point at them.
class TRecordingLink : public TDataLink {
public:
  std::vector<std::string> Events;

protected:
  void ActiveChanged() override { Events.push_back(Active() ? "active" : "inactive"); }
  // A null field stands for the whole record and is recorded as "record " with nothing after it.
  void RecordChanged(const TField* Field) override { Events.push_back("record " + (Field ? Field->FieldName() : "")); }
  void DataSetChanged() override { Events.push_back("changed"); }
  void DataSetScrolled(int Distance) override { Events.push_back("scrolled " + std::to_string(Distance)); }
  void CheckBrowseMode() override { Events.push_back("check"); }
};

// A dataset of three names followed by a recording link through a data source.
struct TLinkedNames {
  TTestDataSet DataSet;
  TDataSource Source;
  TRecordingLink Link;

  // The dataset is still closed while the chain is put together, so attaching the link records
  // nothing and the first entry comes from the test's own calls.
  TLinkedNames() {
    FillNames(DataSet, 3);
    Source.SetDataSet(&DataSet);
    Link.SetDataSource(&Source);
  }
};

// A detail dataset that names its data source, as a table with a master does.
class TDetailDataSet : public TTestDataSet {
public:
  TDataSource* Master = nullptr;
  // This is the step from a detail to its master that a search for circles follows; null ends the
  // chain.
  TDataSource* GetDataSource() const override { return Master; }
};

// Open gives "active"; Next gives "check" and "scrolled -1"; Edit gives "check" and the empty
// "record "; the write gives "record NAME"; Post gives "check" and "changed"; Close gives
// "inactive".
TEST(DataLinkTest, ALinkHearsOpenScrollFieldChangesAndClose) {
  TLinkedNames linked;
  TTestDataSet& ds = linked.DataSet;
  TRecordingLink& link = linked.Link;
  EXPECT_FALSE(link.Active());
  ds.Open();
  EXPECT_EQ(link.DataSet(), &ds);
  ds.Next();
  ds.Edit();
  ds.FieldByName("NAME")->SetAsString("x");
  ds.Post();
  ds.Close();
  EXPECT_EQ(link.Events, (std::vector<std::string>{"active", "check", "scrolled -1", "check", "record ", "record NAME",
                                                   "check", "changed", "inactive"}));
}

TEST(DataLinkTest, AnErrorOfALinkReachesTheCallerAndLeavesTheDatasetUsable) {
  class TFailingLink : public TDataLink {
  protected:
    // Next is expected to fail here too, although it reaches the recording link as a scroll: a
    // link that does not override DataSetScrolled gets DataSetChanged instead.
    void DataSetChanged() override { throw Exception("The control failed"); }
  };
  TTestDataSet ds;
  FillNames(ds, 3);
  TDataSource source;
  source.SetDataSet(&ds);
  TFailingLink link;
  link.SetDataSource(&source);
  // Opening calls ActiveChanged, which this link leaves alone, so the error does not appear yet.
  ds.Open();
  // The order matters, because a step has to move to notify the link: Last goes to 3, First back
  // to 1, Next to 2 and Prior to 1 again.
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"Last", [&] { ds.Last(); }},    {"First", [&] { ds.First(); }},      {"Next", [&] { ds.Next(); }},
      {"Prior", [&] { ds.Prior(); }},  {"Refresh", [&] { ds.Refresh(); }},
  };
  for (const auto& [name, operation] : operations) {
    EXPECT_EQ(MessageOf<Exception>(operation), "The control failed") << name;
    EXPECT_EQ(ds.State(), dsBrowse) << name;
  }
  // The link must be detached first, or the walk through the records would raise its error again.
  link.SetDataSource(nullptr);
  EXPECT_EQ(AllIds(ds), (std::vector<int>{1, 2, 3}));
}

TEST(DataLinkTest, AnErrorOfALinkWhileItsSourceIsFreedGoesToTheApplication) {
  class TFailingLink : public TDataLink {
  protected:
    void ActiveChanged() override {
      // Throws only on the way to inactive, so opening succeeds and the error comes when the
      // source is freed.
      if (!Active()) throw Exception("The control failed");
    }
  };
  TTestDataSet ds;
  FillNames(ds, 1);
  // Held by pointer so that it can be freed in the middle of the test, while the dataset is open
  // and both links are attached.
  auto source = std::make_unique<TDataSource>();
  source->SetName("S");
  source->SetDataSet(&ds);
  TFailingLink first;
  TFailingLink second;
  first.SetDataSource(source.get());
  second.SetDataSource(source.get());
  ds.Open();
  std::vector<std::string> handled;
  SetApplicationExceptionHandler([&](TComponent* Sender, const std::exception& Error) {
    handled.push_back(Sender->Name() + ": " + Error.what());
  });
  // Errors raised while the source is destroyed go to the handler with the source as sender. The
  // first failure does not keep the second link from being told, and both links end up without a
  // source.
  source.reset();
  SetApplicationExceptionHandler(nullptr);
  EXPECT_EQ(handled, (std::vector<std::string>{"S: The control failed", "S: The control failed"}));
  EXPECT_EQ(first.DataSource(), nullptr);
  EXPECT_EQ(second.DataSource(), nullptr);
}

TEST(DataLinkTest, DisabledControlsSendOneChangeAtTheEnd) {
  TLinkedNames linked;
  TTestDataSet& ds = linked.DataSet;
  TRecordingLink& link = linked.Link;
  ds.Open();
  link.Events.clear();
  // Disabling is counted: two calls need two EnableControls, and the first of those sends nothing.
  // The two moves in between are reported as one "changed".
  ds.DisableControls();
  ds.DisableControls();
  ds.Next();
  ds.Last();
  ds.EnableControls();
  EXPECT_TRUE(ds.ControlsDisabled());
  EXPECT_TRUE(link.Events.empty());
  ds.EnableControls();
  EXPECT_EQ(link.Events, std::vector<std::string>{"changed"});

  link.Events.clear();
  // When the dataset was closed in the meantime, the last EnableControls reports the new active
  // state instead of a data change.
  ds.DisableControls();
  ds.Close();
  ds.EnableControls();
  EXPECT_EQ(link.Events, std::vector<std::string>{"inactive"});
}

// A detail of one name linked by ID to a master of three, both closed; the link's
// events are recorded with the count of linked fields.
struct TMasterDetail {
  TTestDataSet Master;
  TDataSource Source;
  TDetailDataSet Detail;
  // Takes the detail's address, so Detail is declared before it.
  TMasterDataLink Link{&Detail};
  std::vector<std::string> Events;

  TMasterDetail() {
    FillNames(Master, 3);
    Source.SetDataSet(&Master);
    FillNames(Detail, 1);
    Link.OnMasterChange = [this](TMasterDataLink& l) {
      Events.push_back("change " + std::to_string(l.Fields().size()));
    };
    Link.OnMasterDisable = [this](TMasterDataLink&) { Events.push_back("disable"); };
    Link.SetFieldNames("ID");
    // Attached last, when the callbacks and the field names are already in place.
    Link.SetDataSource(&Source);
  }
};

TEST(DataLinkTest, MasterLinkFollowsTheMastersRecordAndLinkedFields) {
  TMasterDetail linked;
  TTestDataSet& master = linked.Master;
  TDetailDataSet& detail = linked.Detail;
  TMasterDataLink& link = linked.Link;
  std::vector<std::string>& events = linked.Events;
  // The fixture names both datasets T1. Renaming the detail shows that the "T1" in the error
  // further down is the master.
  detail.SetName("D");
  EXPECT_TRUE(events.empty());  // the detail is closed
  // The detail is opened before the master, so that the master's opening is already reported as
  // the first change.
  detail.Open();
  master.Open();
  ASSERT_EQ(link.Fields().size(), 1u);
  EXPECT_EQ(link.Fields()[0], master.FieldByName("ID"));
  master.Next();
  master.Edit();
  master.FieldByName("NAME")->SetAsString("n");  // not linked: no change
  master.FieldByName("ID")->SetAsInteger(8);
  master.Post();
  master.Close();
  // Open, scroll, edit, the linked field, the post's new reading; then the close.
  EXPECT_EQ(events, (std::vector<std::string>{"change 1", "change 1", "change 1", "change 1", "change 1", "disable"}));

  events.clear();
  master.Open();
  // The single "change 1" expected below comes from Open; neither entering the key state nor the
  // write adds one.
  master.EnterState(dsSetKey);
  master.FieldByName("ID")->SetAsInteger(2);  // editing a key is no change of the master
  EXPECT_EQ(events, std::vector<std::string>{"change 1"});
  // One unknown name empties the whole list, so ID does not stay linked by itself.
  EXPECT_EQ(DatabaseErrorOf([&] { link.SetFieldNames("ID;X"); }), "T1: Field 'X' not found");
  EXPECT_TRUE(link.Fields().empty());
}

TEST(DataLinkTest, AMasterReopenedWhileControlsAreDisabledIsFollowedWithItsNewFields) {
  TMasterDetail linked;
  TTestDataSet& master = linked.Master;
  TMasterDataLink& link = linked.Link;
  std::vector<std::string>& events = linked.Events;
  // Reads the value through the linked field, so the test depends on the link holding the fields
  // of the reopened master. With the master on its first record the entry is "change 1".
  link.OnMasterChange = [&](TMasterDataLink& l) {
    events.push_back("change " + std::to_string(l.Fields().at(0)->AsInteger()));
  };
  linked.Detail.Open();
  master.Open();
  events.clear();
  // The close frees the master's fields, which the link held.
  master.DisableControls();
  master.Close();
  master.Open();
  EXPECT_TRUE(events.empty());
  // The close and the reopening are both reported here, in that order: first "disable", then a
  // change with the new field.
  master.EnableControls();
  ASSERT_EQ(link.Fields().size(), 1u);
  EXPECT_EQ(link.Fields()[0], master.FieldByName("ID"));
  EXPECT_EQ(events, (std::vector<std::string>{"disable", "change 1"}));
}

TEST(DataLinkTest, CheckBrowseModeOfTheMasterPostsTheDetail) {
  TTestDataSet master;
  FillNames(master, 2);
  TDataSource source;
  source.SetDataSet(&master);
  TDetailDataSet detail;
  FillNames(detail, 1);
  TMasterDataLink link(&detail);
  link.SetDataSource(&source);
  master.Open();
  detail.Open();
  detail.Edit();
  detail.FieldByName("NAME")->SetAsString("d");
  // Before moving, the master asks its links to leave editing. The detail has a modified record,
  // so it is posted and keeps "d".
  master.Next();
  EXPECT_EQ(detail.State(), dsBrowse);
  EXPECT_EQ(detail.FieldByName("NAME")->AsString(), "d");
}

TEST(DataLinkTest, CircularLinksAreRefused) {
  TDetailDataSet a;
  TDetailDataSet b;
  TDataSource sourceOfB;
  sourceOfB.SetDataSet(&b);
  a.Master = &sourceOfB;  // a follows b
  // The question is whether following the source leads back to the dataset asked. Source B leads
  // to b, which has no master yet, so it reaches b but not a.
  EXPECT_FALSE(a.IsLinkedTo(&sourceOfB));
  EXPECT_TRUE(b.IsLinkedTo(&sourceOfB));
  EXPECT_FALSE(b.IsLinkedTo(nullptr));
  TDataSource sourceOfA;
  sourceOfA.SetName("SourceA");
  b.Master = &sourceOfA;  // b is to follow a, which follows b
  // From a the chain runs through source B to b and from there to source A itself, so giving
  // source A the dataset a would close the circle.
  EXPECT_TRUE(sourceOfA.IsLinkedTo(&a));
  EXPECT_EQ(DatabaseErrorOf([&] { sourceOfA.SetDataSet(&a); }), "SourceA: Circular datalinks are not allowed");
  EXPECT_EQ(sourceOfA.DataSet(), nullptr);
  // With b's master gone the chain ends at b, and the same assignment is accepted.
  b.Master = nullptr;
  sourceOfA.SetDataSet(&a);
  EXPECT_TRUE(a.IsLinkedTo(&sourceOfA));
}

TEST(DataLinkTest, FreeingADatasetOrSourceDetachesTheOthers) {
  TRecordingLink link;
  auto* source = new TDataSource;
  {
    // Lives in an inner block so that it is destroyed while still open, before the source and the
    // link that refer to it.
    TTestDataSet ds;
    FillNames(ds, 1);
    source->SetDataSet(&ds);
    link.SetDataSource(source);
    ds.Open();
  }
  EXPECT_EQ(source->DataSet(), nullptr);
  EXPECT_FALSE(link.Active());
  delete source;
  EXPECT_EQ(link.DataSource(), nullptr);
}

}  // namespace
}  // namespace qdb::test
