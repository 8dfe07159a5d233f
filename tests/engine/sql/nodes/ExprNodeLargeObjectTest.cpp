// Large objects read by a column reference on a MEMORY table: a CLOB, a wide CLOB and a
// BLOB (a picture too) come whole from the table, with the record buffer under
// evaluation put in the cursor's place only while the value is opened; an empty value
// and a null one give null; a value written into a record not yet posted stays there.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/streams/QDBStream.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "engine/storage/memory/QDBMemoryBLOBBlock.h"
#include "tests/engine/sql/nodes/MemoryEngine.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/cursor/CursorTable.h"

namespace qdb::test {
namespace {

enum DocField { dC, dM, dG, dP };

const std::string kFiveBytes("\x00\x01\x02\x03\x04", 5);

// Docs (C MEMO, M WIDE MEMO, G BLOB, P GRAPHIC) in the in-memory database.
struct DocsTable {
  DocsTable() : Session(Engine.Connect()) {
    CreateTable(*Session, "Docs", {{"C", aftMemo}, {"M", aftWideMemo}, {"G", aftBlob}, {"P", aftGraphic}}, {});
    Docs = std::make_unique<CursorTable>(*Session, "Docs");
  }
  ~DocsTable() {
    Docs->Cursor().CloseTable();
    Docs->Cursor().DeleteTable();
  }
  TQDBLocalCursor& Cursor() { return Docs->Cursor(); }
  // Appends the row and keeps a copy of its record buffer to evaluate on.
  void Append(const Row& Values) {
    ASSERT_EQ(Docs->Append(Values), 0);
    Buffer.assign(Cursor().FCurrentRecordBuffer, Cursor().FCurrentRecordBuffer + Cursor().FRecordBufferSize);
  }
  std::unique_ptr<TQDBExprNodeField> Field(const char* Name, std::uint8_t* Evaluated) {
    auto field = std::make_unique<TQDBExprNodeField>(&Cursor(), Name, "");
    field->AssignCursorBuffer(Evaluated, false);
    return field;
  }
  std::unique_ptr<TQDBExprNodeField> Field(const char* Name) { return Field(Name, Buffer.data()); }

  MemoryEngine Engine;
  std::unique_ptr<TQDBLocalSession> Session;
  std::unique_ptr<CursorTable> Docs;
  std::vector<std::uint8_t> Buffer;
};

TEST(ExprNodeLargeObjectTest, TextAndBinaryValuesComeWholeFromTheTable) {
  DocsTable d;
  d.Append({std::string("soup"), std::string("\x3F\x04\x38\x04", 4), kFiveBytes, kFiveBytes});
  std::uint8_t* const own = d.Cursor().FCurrentRecordBuffer;

  auto clobField = d.Field("C");
  const TQDBVariant& clob = *clobField->GetDataValue();
  EXPECT_EQ(clob.DataType(), bftVarchar);
  EXPECT_EQ(clob.AsAnsiString(), "soup");
  auto wideField = d.Field("M");
  const TQDBVariant& wide = *wideField->GetDataValue();
  EXPECT_EQ(wide.DataType(), bftWideVarchar);
  EXPECT_EQ(wide.AsWideString(), u"\u043f\u0438");
  for (const char* name : {"G", "P"}) {
    auto blobField = d.Field(name);
    const TQDBVariant& blob = *blobField->GetDataValue();
    EXPECT_EQ(blob.DataType(), bftBlob) << name;
    ASSERT_EQ(blob.DataSize(), 5) << name;
    EXPECT_EQ(std::memcmp(blob.pData(), kFiveBytes.data(), 5), 0) << name;
    EXPECT_FALSE(blob.IsDataLinked()) << name;
  }
  EXPECT_EQ(d.Cursor().FCurrentRecordBuffer, own);
}

TEST(ExprNodeLargeObjectTest, AnEmptyAndANullValueGiveNull) {
  DocsTable d;
  d.Append({std::string(), std::string(), std::string(), Cell()});
  for (const char* name : {"C", "M", "G", "P"}) {
    auto field = d.Field(name);
    EXPECT_TRUE(field->GetDataValue()->IsNull()) << name;
  }
  auto nullField = d.Field("P");
  EXPECT_EQ(nullField->GetDataValue()->DataType(), bftUnknown);
}

TEST(ExprNodeLargeObjectTest, TheCursorGetsItsBufferBackWhenOpeningFails) {
  DocsTable d;
  d.Append({std::string("soup")});
  // A value whose block the buffer no longer names cannot be opened.
  SetMemoryBLOBAddress(d.Buffer.data(), d.Cursor().FFieldDefs.GetFieldDef(dC).MemoryOffset(), nullptr);
  std::uint8_t* const own = d.Cursor().FCurrentRecordBuffer;
  EXPECT_QDB_ERROR(d.Field("C")->GetDataValue(), 10112, "Nil pointer occured - Native error: 10112");
  EXPECT_EQ(d.Cursor().FCurrentRecordBuffer, own);
}

// A value read from the record being inserted (as a CHECK constraint reads it) is
// still posted with the record.
TEST(ExprNodeLargeObjectTest, ReadingARecordNotYetPostedKeepsItsWrittenValues) {
  DocsTable d;
  TQDBLocalCursor& cursor = d.Cursor();
  cursor.InternalInsert();
  cursor.InternalInitRecord(cursor.FCurrentRecordBuffer, true);
  for (const DocField field : {dC, dG}) {
    TQDBStream* stream = cursor.InternalCreateBlobStream(true, false, field, bomWrite, true);
    stream->WriteBuffer("soup", 4);
    stream->SetModified(true);
    cursor.InternalCloseBLOB(field);
  }
  auto clob = d.Field("C", cursor.FCurrentRecordBuffer);
  EXPECT_EQ(clob->GetDataValue()->AsAnsiString(), "soup");
  auto blob = d.Field("G", cursor.FCurrentRecordBuffer);
  EXPECT_EQ(blob->GetDataValue()->DataSize(), 4);
  cursor.InternalPost(true);
  ASSERT_EQ(cursor.FErrorCode, 0);
  cursor.InternalFirst();
  ASSERT_EQ(d.Docs->Read(grmNext), grrOK);
  EXPECT_EQ(d.Docs->CurrentRow(), (Row{std::string("soup"), Cell(), std::string("soup"), Cell()}));
}

}  // namespace
}  // namespace qdb::test
