// Large objects read by a column reference: a CLOB, a wide CLOB and a BLOB (a picture
// too) come whole from the table, with the record buffer under evaluation put in the
// cursor's place only while the value is opened; an empty value is null.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/streams/QDBMemoryStream.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "tests/engine/storage/tables/TableFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// The table keeps large values apart: a field's slot in a record holds a number that
// names its content. Opening a value reads the slot from the cursor's current buffer.
class LargeObjectTable : public TestTable {
public:
  using TestTable::TestTable;

  std::unique_ptr<TQDBStream> InternalCreateBlobStream(TQDBCursor& Cursor, bool, std::int32_t FieldNo,
                                                       TQDBBLOBOpenMode) override {
    if (FailOpening) throw EQDBException(99003, "cannot open");
    BuffersSeen.push_back(Cursor.FCurrentRecordBuffer);
    std::int32_t id = 0;
    std::memcpy(&id, Cursor.FCurrentRecordBuffer + Cursor.FFieldDefs.GetFieldDef(FieldNo).MemoryOffset(), 4);
    auto stream = std::make_unique<TQDBMemoryStream>();
    const std::string& content = Contents.at(id);
    if (!content.empty()) stream->WriteBuffer(content.data(), static_cast<std::int32_t>(content.size()));
    return stream;
  }
  void ClearBlobsCacheInRecordBuffer(std::uint8_t* Buffer) override { CachesCleared.push_back(Buffer); }

  std::map<std::int32_t, std::string> Contents;
  std::vector<std::uint8_t*> BuffersSeen;
  std::vector<std::uint8_t*> CachesCleared;
  bool FailOpening = false;
};

class LargeObjectDatabase : public TestDatabase {
public:
  LargeObjectDatabase() : TestDatabase(RecordStore::Memory) {}
  TQDBTableData* CreateTableData(const TQDBCursor& Cursor) override {
    return AddTableData(std::make_unique<LargeObjectTable>(*this, Cursor.FTableName));
  }
};

enum DocField { dC, dM, dG, dP };

struct DocsTable {
  DocsTable() {
    Session.Connect(Database);
    Cursor = std::make_unique<TestCursor>(Session, "Docs");
    const std::pair<const char*, TQDBAdvancedFieldType> fields[] = {
        {"C", aftMemo}, {"M", aftWideMemo}, {"G", aftBlob}, {"P", aftGraphic}};
    for (const auto& [name, type] : fields) {
      TQDBFieldDef& def = Cursor->FFieldDefs.AddCreated();
      def.SetName(name);
      def.SetFieldDefDataType(type, 0);
    }
    Cursor->Open();
    Buffer.assign(Cursor->FRecordBufferSize, 0);
  }
  LargeObjectTable& Table() { return static_cast<LargeObjectTable&>(Cursor->Table()); }
  // Field FieldNo of the buffer names content Id (null when Id is 0).
  void Put(DocField FieldNo, std::int32_t Id) {
    SetFieldNull(Buffer.data(), FieldNo, Id == 0);
    std::memcpy(Buffer.data() + Cursor->FFieldDefs.GetFieldDef(FieldNo).MemoryOffset(), &Id, 4);
  }
  std::unique_ptr<TQDBExprNodeField> Field(const char* Name) {
    auto field = std::make_unique<TQDBExprNodeField>(Cursor.get(), Name, "");
    field->AssignCursorBuffer(Buffer.data(), false);
    return field;
  }

  RegisteredServices Services;
  LargeObjectDatabase Database;
  TestSession Session;
  std::unique_ptr<TestCursor> Cursor;
  std::vector<std::uint8_t> Buffer;
};

TEST(ExprNodeLargeObjectTest, TextAndBinaryValuesComeWholeFromTheTable) {
  DocsTable d;
  d.Table().Contents = {{1, "soup"}, {2, std::string("\x3F\x04\x38\x04", 4)}, {3, std::string("\x00\x01\x02\x03\x04", 5)},
                        {4, ""}};
  d.Put(dC, 1);
  d.Put(dM, 2);
  d.Put(dG, 3);
  d.Put(dP, 3);
  std::uint8_t* const own = d.Cursor->FCurrentRecordBuffer;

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
    EXPECT_EQ(std::memcmp(blob.pData(), "\x00\x01\x02\x03\x04", 5), 0) << name;
    EXPECT_FALSE(blob.IsDataLinked()) << name;
  }
  // Each value was opened on the evaluated buffer, the cursor got its own back, and
  // the table dropped what it cached for the buffer.
  EXPECT_EQ(d.Table().BuffersSeen, std::vector<std::uint8_t*>(4, d.Buffer.data()));
  EXPECT_EQ(d.Table().CachesCleared, std::vector<std::uint8_t*>(4, d.Buffer.data()));
  EXPECT_EQ(d.Cursor->FCurrentRecordBuffer, own);

  d.Put(dG, 4);
  auto emptyField = d.Field("G");
  EXPECT_TRUE(emptyField->GetDataValue()->IsNull());
  d.Put(dG, 0);
  auto nullField = d.Field("G");
  EXPECT_TRUE(nullField->GetDataValue()->IsNull());
  EXPECT_EQ(nullField->GetDataValue()->DataType(), bftUnknown);
}

TEST(ExprNodeLargeObjectTest, TheCursorGetsItsBufferBackWhenOpeningFails) {
  DocsTable d;
  d.Put(dC, 1);
  d.Table().FailOpening = true;
  std::uint8_t* const own = d.Cursor->FCurrentRecordBuffer;
  EXPECT_QDB_ERROR(d.Field("C")->GetDataValue(), 99003, "cannot open - Native error: 99003");
  EXPECT_EQ(d.Cursor->FCurrentRecordBuffer, own);
  EXPECT_EQ(d.Table().CachesCleared, std::vector<std::uint8_t*>{d.Buffer.data()});
}

}  // namespace
}  // namespace qdb::test
