// The dataset's BLOB streams and the SQL layer's field access, on MEMORY and on a
// database file: what a stream stores and when it counts as modified, streams the
// cursor closes before their owner destroys them, the refusals, and field values by
// visible and table field number under a projection.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/components/datasets/QDBBLOBStream.h"
#include "engine/components/errors/QDBEngineError.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/foundation/values/QDBVariant.h"
#include "platform/data/ApplicationExceptionHandler.h"
#include "platform/data/BlobField.h"
#include "platform/data/DataLink.h"
#include "platform/data/DataSource.h"
#include "platform/data/DatabaseError.h"
#include "platform/rtl/StringList.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/cursor/CursorTable.h"
#include "tests/support/cursor/TestTableDataSet.h"

namespace qdb::test {
namespace {

using plat::TBlobStreamMode;

// The cases below count on this length: cut to 10 bytes, or grown to 102.
const std::string kHundred(100, 'h');

// The string is built from the byte range, so zero bytes inside a value are kept; the SetSize case
// needs that.
std::string ReadAll(plat::TStream& Stream) {
  const std::vector<std::uint8_t> bytes = plat::ReadRemainingBytes(Stream);
  return {bytes.begin(), bytes.end()};
}

// Notes (ID, Title, Body BLOB): 1 with no body, 2 with "12345", 3 with 100 bytes.
class DataSetBlobsTest : public DatabaseFileTest, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    DatabaseFileTest::SetUp();
    // With true the tables are in a database file reached through a database component, and
    // datasets find it by its name "Book". With false a plain session on MEMORY does the same
    // work, so every test runs unchanged on both.
    if (GetParam()) {
      CreateFile(Path);
      Database = std::make_unique<TQDBDatabase>();
      Database->SetDatabaseName("Book");
      Database->SetDatabaseFileName(Path);
      Database->Open();
      Connection = Database->Handle();
      Alias = "Book";
    } else {
      Memory = Connect("MEMORY");
      Connection = Memory.get();
    }
    CreateTable(*Connection, "Notes", {{"ID", aftInteger}, {"Title", aftString, 20}, {"Body", aftBlob}}, {});
    CursorTable table(*Connection, "Notes");
    // The row has only two cells, which leaves Body null rather than empty.
    table.Append({std::int64_t(1), std::string("empty")});
    table.Append({std::int64_t(2), std::string("five"), std::string("12345")});
    table.Append({std::int64_t(3), std::string("hundred"), kHundred});
  }
  // The dataset goes first because it may be using Cursor as its handle; the cursor goes before
  // the database or session it was opened on.
  void TearDown() override {
    DataSet.reset();
    Cursor.reset();
    Database.reset();
    Memory.reset();
    DatabaseFileTest::TearDown();
  }

  // The dataset open on the note with the ID.
  TestTableDataSet& OpenOn(int ID) {
    // The dataset is created and opened at the first call; later calls only move it. A cursor made
    // by Project is therefore taken up only if Project ran before that first call.
    if (!DataSet) {
      DataSet = std::make_unique<TestTableDataSet>(nullptr, "Notes");
      DataSet->SetDatabaseName(Alias);
      if (Cursor) DataSet->SetExternalHandle(Cursor.get());
      DataSet->Open();
    }
    // The search starts at the first record each time. An ID that is not in the table leaves the
    // dataset at its end without an error, so tests must ask for 1, 2 or 3.
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
      if (DataSet->FieldByName("ID")->AsInteger() == ID) break;
    return *DataSet;
  }
  // A cursor of the table showing only the named fields under their aliases, which the
  // dataset takes up when it opens.
  void Project(const std::vector<std::string>& Names, const std::vector<std::string>& Aliases) {
    Cursor = std::make_unique<TQDBLocalCursor>(*Connection, "Notes");
    Cursor->OpenTableByFieldDefs(Cursor->FFieldDefs, Cursor->FIndexDefs, Cursor->FConstraintDefs);
    plat::TStringList names, aliases;
    for (const std::string& name : Names) names.Add(name);
    for (const std::string& alias : Aliases) aliases.Add(alias);
    // An empty alias leaves the field its own name: ID is still found as "ID" when its alias is
    // "".
    Cursor->ApplyProjection(names, aliases);
    Cursor->FSettingProjection = true;
  }
  plat::TField* Body() const { return DataSet->FieldByName("Body"); }
  plat::TBlobField& BodyBlob() const { return static_cast<plat::TBlobField&>(*Body()); }
  std::unique_ptr<plat::TStream> Stream(TBlobStreamMode Mode) const { return DataSet->CreateBlobStream(Body(), Mode); }
  std::string StoredBody(int ID) {
    // Positioning again before the read makes the answer come from the posted record, so edits
    // must be posted or cancelled before this is called.
    OpenOn(ID);
    return ReadAll(*Stream(TBlobStreamMode::bmRead));
  }

  std::unique_ptr<TQDBDatabase> Database;
  std::unique_ptr<TQDBLocalSession> Memory;
  // Not owned: points to the handle of Database or to Memory, and is valid only as long as they
  // are.
  TQDBLocalSession* Connection = nullptr;
  std::string Alias = "MEMORY";
  std::unique_ptr<TQDBLocalCursor> Cursor;
  std::unique_ptr<TestTableDataSet> DataSet;
};

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, DataSetBlobsTest, ::testing::Bool(),
                         [](const auto& Info) { return Info.param ? "File" : "Memory"; });

TEST_P(DataSetBlobsTest, AStreamStoresWhatWasWrittenAndCountsAsModifiedOnlyThen) {
  struct Case {
    const char* Name;
    TBlobStreamMode Mode;
    std::function<void(TQDBBLOBStream&)> Use;
    std::string Stored;
    bool Modified;
  };
  // Opening with bmWrite is a change in itself, as it empties the value, while bmReadWrite changes
  // nothing until a write, Truncate or SetSize. Truncate cuts at the current position, so 100
  // bytes become 10 after 10 were read; SetSize(102) adds two zero bytes.
  const std::vector<Case> cases = {
      {"bmWrite empties at once", TBlobStreamMode::bmWrite, [](TQDBBLOBStream&) {}, "", true},
      {"bmReadWrite left alone", TBlobStreamMode::bmReadWrite, [](TQDBBLOBStream&) {}, kHundred, false},
      {"bmReadWrite read only", TBlobStreamMode::bmReadWrite, [](TQDBBLOBStream& s) { ReadAll(s); }, kHundred, false},
      {"Truncate after 10 bytes read", TBlobStreamMode::bmReadWrite,
       [](TQDBBLOBStream& s) {
         char head[10];
         s.ReadBuffer(head, 10);
         s.Truncate();
       },
       std::string(10, 'h'), true},
      {"written at the end", TBlobStreamMode::bmReadWrite,
       [](TQDBBLOBStream& s) {
         s.Seek(0, plat::TSeekOrigin::soEnd);
         s.WriteBuffer("xy", 2);
       },
       kHundred + "xy", true},
      {"written over bmWrite", TBlobStreamMode::bmWrite, [](TQDBBLOBStream& s) { s.WriteBuffer("new", 3); }, "new",
       true},
      {"grown by SetSize", TBlobStreamMode::bmReadWrite, [](TQDBBLOBStream& s) { s.SetSize(102); },
       kHundred + std::string(2, '\0'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TestTableDataSet& ds = OpenOn(3);
    ds.Edit();
    {
      // The block destroys the stream before the flags are looked at, so they show the state after
      // the stream is finished.
      std::unique_ptr<plat::TStream> stream = Stream(c.Mode);
      c.Use(dynamic_cast<TQDBBLOBStream&>(*stream));
    }
    EXPECT_EQ(BodyBlob().Modified(), c.Modified);
    EXPECT_EQ(ds.Modified(), c.Modified);  // the field-change event marks the record
    ds.Post();
    EXPECT_EQ(StoredBody(3), c.Stored);
    // All cases work on record 3, so its 100 bytes are put back for the next one. The temporary
    // stream is destroyed at the end of its statement, before the post.
    ds.Edit();
    Stream(TBlobStreamMode::bmWrite)->WriteBuffer(kHundred.data(), std::int32_t(kHundred.size()));
    ds.Post();
  }
}

// A control that cannot show a changed field.
class RaisingLink : public plat::TDataLink {
protected:
  // A call without a field passes quietly; only the change of a particular field fails.
  void RecordChanged(const plat::TField* Field) override {
    if (Field != nullptr) throw std::runtime_error("cannot show " + Field->FieldName());
  }
};

TEST_P(DataSetBlobsTest, AFailingFieldChangeEventGoesToTheApplication) {
  TestTableDataSet& ds = OpenOn(2);
  plat::TDataSource source;
  source.SetDataSet(&ds);
  RaisingLink link;
  link.SetDataSource(&source);
  std::vector<std::string> reported;
  // The handler refers to the local vector, so it is taken out again while that vector still
  // exists.
  plat::SetApplicationExceptionHandler(
      [&](plat::TComponent*, const std::exception& Error) { reported.push_back(Error.what()); });
  ds.Edit();
  Stream(TBlobStreamMode::bmWrite)->WriteBuffer("abc", 3);
  plat::SetApplicationExceptionHandler({});
  // One report is expected, although the stream both emptied the value on opening and wrote to it
  // afterwards.
  EXPECT_EQ(reported, std::vector<std::string>{"cannot show Body"});
  // The failing control must not undo the write: the field still counts as modified, and the post
  // stores "abc".
  EXPECT_TRUE(BodyBlob().Modified());
  ds.Post();
  link.SetDataSource(nullptr);
  EXPECT_EQ(StoredBody(2), "abc");
}

TEST_P(DataSetBlobsTest, DestroyingOneOfTwoReadersDetachesTheOther) {
  OpenOn(2);
  auto first = Stream(TBlobStreamMode::bmRead);
  auto second = Stream(TBlobStreamMode::bmRead);
  char byte = 0;
  EXPECT_EQ(second->Read(&byte, 1), 1);
  // Destroying the first reader also closes the cursor's stream behind the second. The survivor
  // then has no inner stream, and its reads and writes return 0 instead of failing.
  first.reset();
  EXPECT_EQ(dynamic_cast<TQDBBLOBStream&>(*second).BLOBStream(), nullptr);
  EXPECT_EQ(second->Read(&byte, 1), 0);
  EXPECT_EQ(second->Write("x", 1), 0);
  second.reset();
  // Destroying the detached stream must leave nothing in the cursor's list, and a new stream must
  // still read the value.
  EXPECT_TRUE(DataSet->Handle()->FBLOBStreams.empty());
  EXPECT_EQ(StoredBody(2), "12345");
}

TEST_P(DataSetBlobsTest, AWritingStreamAliveAtPostIsStoredAndDetached) {
  TestTableDataSet& ds = OpenOn(2);
  ds.Edit();
  // An open reader does not keep a writer from being opened on the same field; a second writer
  // would be refused.
  auto reader = Stream(TBlobStreamMode::bmRead);
  auto writer = Stream(TBlobStreamMode::bmWrite);
  writer->WriteBuffer("posted", 6);
  ds.Post();
  // The post itself takes the written bytes and closes the cursor's stream, so destroying the
  // dataset streams afterwards has nothing more to store.
  EXPECT_EQ(dynamic_cast<TQDBBLOBStream&>(*writer).BLOBStream(), nullptr);
  writer.reset();
  reader.reset();
  EXPECT_EQ(StoredBody(2), "posted");
}

TEST_P(DataSetBlobsTest, CancelAndCloseReturnWithStreamsOpen) {
  TestTableDataSet& ds = OpenOn(2);
  ds.Edit();
  auto reader = Stream(TBlobStreamMode::bmRead);
  auto writer = Stream(TBlobStreamMode::bmWrite);
  writer->WriteBuffer("dropped", 7);
  ds.Cancel();
  // The writer is destroyed only after the cancel, and must not bring its dropped bytes back into
  // the record.
  writer.reset();
  EXPECT_EQ(StoredBody(2), "12345");
  // A cursor stream that no dataset stream wraps goes with the close.
  TQDBCursor& cursor = *ds.Handle();
  // The cursor builds a BLOB stream from its current record buffer, so that is first pointed at
  // the dataset's record. The returned stream is deliberately not kept, since closing the cursor
  // is what must dispose of it.
  cursor.FCurrentRecordBuffer = ds.GetStateRecordBuffer();
  ASSERT_NE(cursor.InternalCreateBlobStream(false, false, 2, bomRead, true), nullptr);
  ds.Close();
  EXPECT_EQ(dynamic_cast<TQDBBLOBStream&>(*reader).BLOBStream(), nullptr);
  // The reader outlives both the cancel and the close, and its destruction must cope with a cursor
  // that is already closed.
  reader.reset();
}

TEST_P(DataSetBlobsTest, RefusedStreams) {
  TestTableDataSet& ds = OpenOn(3);
  EXPECT_QDB_ERROR(Stream(TBlobStreamMode::bmWrite), 10111, "Dataset not in edit or insert mode - Native error: 10111");
  ds.Edit();
  auto writer = Stream(TBlobStreamMode::bmReadWrite);
  // The refusal lasts only while the first writing stream is alive, which is why it is kept in a
  // variable here.
  EXPECT_QDB_ERROR(Stream(TBlobStreamMode::bmWrite), 10115,
                   "BLOB field already opened. FieldNo = 2, FieldName = Body - Native error: 10115");
  writer.reset();
  ds.Cancel();
  ds.SetReadOnly(true);
  EXPECT_EQ(ReadAll(*Stream(TBlobStreamMode::bmRead)), kHundred);
  // The dataset is no longer being edited either, yet the read-only error comes instead of 10111,
  // so that check is made first. The code tells the route: 10107 through the dataset, 10106 from
  // the stream's own constructor. Reading stays allowed.
  EXPECT_QDB_ERROR(Stream(TBlobStreamMode::bmReadWrite), 10107, "Dataset is in read only mode - Native error: 10107");
  EXPECT_QDB_ERROR(TQDBBLOBStream(*Body(), TBlobStreamMode::bmWrite), 10106,
                   "Dataset is in read only mode - Native error: 10106");
}

TEST_P(DataSetBlobsTest, FieldValuesOfBlobs) {
  TestTableDataSet& ds = OpenOn(1);
  TQDBVariant value;
  ds.GetFieldValue(value, 2, false);
  EXPECT_TRUE(value.IsNull());
  // A null value still carries the type of its field.
  EXPECT_EQ(value.DataType(), bftBlob);
  OpenOn(2);
  // Without a projection the visible and the table field numbers are the same, so both settings of
  // the last argument reach Body.
  ds.GetFieldValue(value, 2, true);
  ASSERT_EQ(value.DataSize(), 5);
  EXPECT_EQ(std::string(static_cast<const char*>(value.pData()), 5), "12345");

  // A value linked to a larger buffer, and one whose own block outgrew its data.
  const std::string record = "linkedANDMORE";
  TQDBVariant linked;
  // Only the first 6 of the 13 characters belong to the value. Storing by buffer size instead of
  // DataSize would take "ANDMORE" along. The string must outlive the variant linked to it.
  linked.SetData(record.data(), 6, bftBlob, false);
  TQDBVariant shrunk;
  shrunk.SetAsAnsiString("a much longer text");
  shrunk.SetAsAnsiString("short");
  struct Case {
    const char* Name;
    TQDBVariant& Value;
  };
  for (const Case& c : {Case{"linked", linked}, Case{"shrunk", shrunk}}) {
    SCOPED_TRACE(c.Name);
    ds.Edit();
    ds.SetFieldValue(c.Value, 2, false);
    ds.Post();
    EXPECT_EQ(StoredBody(2), std::string(static_cast<const char*>(c.Value.pData()), std::size_t(c.Value.DataSize())));
  }
  TQDBVariant null(bftBlob);
  ds.Edit();
  ds.SetFieldValue(null, 2, false);
  ds.Post();
  // A null variant makes the field null, not a BLOB of zero length.
  EXPECT_TRUE(Body()->IsNull());
}

TEST_P(DataSetBlobsTest, FieldValuesUnderAProjectionReachTheRightColumn) {
  // Visible field 0 is now Body, shown as Text, and 1 is ID, while the table still counts ID 0,
  // Title 1, Body 2. The last argument of GetFieldValue and SetFieldValue chooses the count: false
  // for visible numbers, true for table numbers.
  Project({"Body", "ID"}, {"Text", ""});
  TestTableDataSet& ds = OpenOn(2);
  ASSERT_EQ(ds.Fields().Count(), 2);
  EXPECT_NE(ds.FindField("Text"), nullptr);
  TQDBVariant value;
  for (const auto& [fieldNo, direct] : std::vector<std::pair<int, bool>>{{0, false}, {2, true}}) {
    ds.GetFieldValue(value, fieldNo, direct);
    EXPECT_EQ(value.DataSize(), 5) << fieldNo;
  }
  // The same number 1 gives ID, which is 2, by visible number, and Title, which is "five", by
  // table number, even though Title is not shown.
  ds.GetFieldValue(value, 1, false);
  EXPECT_EQ(value.AsInteger(), 2);
  ds.GetFieldValue(value, 1, true);
  EXPECT_EQ(value.AsAnsiString(), "five");

  TQDBVariant text;
  text.SetAsAnsiString("direct");
  ds.Edit();
  ds.SetFieldValue(text, 2, true);
  ds.Post();
  // The stored value has 7 bytes: the six letters and the terminating zero that the string variant
  // counts in its size.
  EXPECT_EQ(ReadAll(*DataSet->CreateBlobStream(ds.FieldByName("Text"), TBlobStreamMode::bmRead)),
            std::string("direct", 7));

  TQDBLocalSession& connection = *Connection;
  // OpenOn takes up a projection only when it creates the dataset, so the old one has to go first,
  // and before the cursor it uses.
  DataSet.reset();
  Cursor.reset();
  Connection = &connection;
  Project({"ID", "Title"}, {"", ""});
  OpenOn(2);
  try {
    // Unlike the hidden Title above, a hidden BLOB cannot be read by its table number; the refusal
    // is an EDatabaseError, not an engine error.
    DataSet->GetFieldValue(value, 2, true);
    ADD_FAILURE() << "a hidden BLOB was read";
  } catch (const plat::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field 'Body' is not shown by the dataset");
  }
}

TEST_P(DataSetBlobsTest, CopyFieldValueAndItsRefusals) {
  TestTableDataSet& source = OpenOn(2);
  TestTableDataSet target(nullptr, "Notes");
  target.SetDatabaseName(Alias);
  target.Open();
  // The target stands on the record titled "hundred" and the source on "five", so the copy crosses
  // records. Only the target needs to be in edit mode.
  target.Last();
  target.Edit();
  source.CopyFieldValue(1, false, 1, &target);
  target.Post();
  EXPECT_EQ(target.FieldByName("Title")->AsString(), "five");
  EXPECT_QDB_ERROR(source.CopyFieldValue(2, false, 2, nullptr), 10503, "Nil pointer occured - Native error: 10503");
  target.Close();
  EXPECT_QDB_ERROR(source.CopyFieldValue(2, false, 2, &target), 10504, "Nil pointer occured - Native error: 10504");
  source.Close();
  // With both datasets closed the source's code 10500 is reported, not the target's 10504, so the
  // source is checked first.
  EXPECT_QDB_ERROR(source.CopyFieldValue(2, false, 2, &target), 10500, "Nil pointer occured - Native error: 10500");
  TQDBVariant value;
  EXPECT_QDB_ERROR(source.GetFieldValue(value, 0, false), 10315, "Nil pointer occured - Native error: 10315");
  EXPECT_QDB_ERROR(source.SetFieldValue(value, 0, false), 10316, "Nil pointer occured - Native error: 10316");
}

}  // namespace
}  // namespace qdb::test
