// The abstract cursor: field access by visible and table numbers, values converted
// before anything is stored, string cleaning, buffers, positions, view state,
// projections and renames.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/engine/storage/tables/TableFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// These tests drive an abstract table cursor through its record buffer without posting a record.
// The fixture creates the Recipes table and starts an insert, so the current record buffer is open
// for writing when a test begins. Tests write fields through the cursor or the text and number
// helpers, and compare byte snapshots of the buffer to show what a call did or did not touch.
// Project feeds name and alias lists to the cursor's projection, which changes the visible field
// list but not the table fields. Position, range, filter and rename tests set state on the cursor
// directly and read it back.
struct OpenRecipes : TableFixture {
  OpenRecipes() : Cursor(CreateRecipes()) { Cursor->InternalInsert(); }
  std::vector<std::uint8_t> Bytes() const {
    // The two pointers select the range constructor, so this is a copy of the whole record and
    // stays as it was when the buffer changes later.
    return {Cursor->FCurrentRecordBuffer, Cursor->FCurrentRecordBuffer + Cursor->FRecordSize};
  }
  void Project(std::vector<std::string> Fields, std::vector<std::string> Aliases) {
    plat::TStringList fields, aliases;
    for (const std::string& f : Fields) fields.Add(f);
    for (const std::string& a : Aliases) aliases.Add(a);
    Cursor->ApplyProjection(fields, aliases);
  }
  std::vector<std::string> VisibleNames() const {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < Cursor->FVisibleFieldDefs.Count(); ++i)
      names.push_back(Cursor->FVisibleFieldDefs.GetFieldDef(i).Name());
    return names;
  }
  // Declared in the derived struct, so it is destroyed before the database and session that the
  // base fixture holds.
  std::unique_ptr<TestCursor> Cursor;
};

// The code appears twice in an expectation, as the error number and again at the end of this text.
std::string FieldCountError(std::int32_t Code, std::int32_t FieldNo, std::int32_t Count) {
  return "Invalid field number - FieldNo = " + std::to_string(FieldNo) + ", FieldCount = " + std::to_string(Count) +
         " - Native error: " + std::to_string(Code);
}

// Visible fields Code, Name (a projection) over the four table fields.
TEST(CursorTest, FieldNumbersAreVisibleOrTableNumbersAndCheckedBothWays) {
  OpenRecipes t;
  SetText(*t.Cursor, fName, "Soup");
  SetInt(*t.Cursor, fCode, 7);
  // After this, visible number 0 is Code and 1 is Name, while the table numbers stay 1 for Name
  // and 3 for Code.
  t.Project({"Code", "Name"}, {"", ""});
  struct Case {
    std::int32_t fieldNo;
    bool direct;
    std::int32_t getCode, setCode, count;
    const char* text;  // the value read, when the number is valid
  };
  // The same number can mean different fields: 1 is Name both ways, but Code is 0 when visible and
  // 3 when direct. The upper bound differs as well, 2 visible fields against 4 table fields, and
  // so do the error codes for reading and writing.
  const Case cases[] = {{0, false, 0, 0, 2, "7"},          {1, false, 0, 0, 2, "Soup"},
                        {2, false, 10317, 20193, 2, ""},   {-1, false, 10317, 20193, 2, ""},
                        {1, true, 0, 0, 4, "Soup"},        {3, true, 0, 0, 4, "7"},
                        {4, true, 20191, 20192, 4, ""},    {-1, true, 20191, 20192, 4, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fieldNo) + (c.direct ? " direct" : " visible"));
    TQDBVariant value;
    if (c.getCode == 0) {
      t.Cursor->GetFieldValue(value, c.fieldNo, c.direct);
      EXPECT_EQ(value.AsAnsiString(), c.text);
      continue;
    }
    EXPECT_QDB_ERROR(t.Cursor->GetFieldValue(value, c.fieldNo, c.direct), c.getCode,
                     FieldCountError(c.getCode, c.fieldNo, c.count));
    // Taken just before the refused write, so that the comparison shows the number is checked
    // before the buffer is touched.
    const std::vector<std::uint8_t> before = t.Bytes();
    EXPECT_QDB_ERROR(t.Cursor->SetFieldValue(value, c.fieldNo, c.direct, nullptr), c.setCode,
                     FieldCountError(c.setCode, c.fieldNo, c.count));
    EXPECT_EQ(t.Bytes(), before);
  }
  std::int32_t code = 0;
  // The raw access takes visible numbers too: 0 reads Code, and the errors below report a field
  // count of 2.
  EXPECT_TRUE(t.Cursor->GetFieldData(0, &code, t.Cursor->FCurrentRecordBuffer));
  EXPECT_EQ(code, 7);
  EXPECT_QDB_ERROR(t.Cursor->GetFieldData(-1, &code, t.Cursor->FCurrentRecordBuffer), 10005,
                   FieldCountError(10005, -1, 2));
  EXPECT_QDB_ERROR(t.Cursor->SetFieldData(2, &code, t.Cursor->FCurrentRecordBuffer), 10006,
                   FieldCountError(10006, 2, 2));
  code = 9;
  // Written through visible number 0 and read back through table number fCode, which proves both
  // reach the same bytes.
  t.Cursor->SetFieldData(0, &code, t.Cursor->FCurrentRecordBuffer);
  EXPECT_EQ(GetInt(*t.Cursor, fCode), 9);
}

TEST(CursorTest, ValuesAreConvertedInPlaceAndNullsReadWithoutType) {
  OpenRecipes t;
  TQDBVariant value;
  // Nothing was assigned to Code after the insert began, so the read gives a null and the variant
  // gets no field type.
  t.Cursor->GetFieldValue(value, fCode, true);
  EXPECT_TRUE(value.IsNull());
  EXPECT_EQ(value.DataType(), bftUnknown);
  TQDBVariant text(bftVarchar);
  text.SetAsAnsiString("42");
  t.Cursor->SetFieldValue(text, fCode, true, nullptr);
  // The conversion happens in the caller's own variant: it went in as text and comes back as a
  // 32-bit integer. A caller that still needs the original text must keep a copy.
  EXPECT_EQ(text.DataType(), bftSignedInt32);
  EXPECT_EQ(GetInt(*t.Cursor, fCode), 42);
  TQDBVariant null;
  t.Cursor->SetFieldValue(null, fCode, true, nullptr);
  // The null replaces the 42 stored above, and GetInt reports such a field as -999.
  EXPECT_EQ(GetInt(*t.Cursor, fCode), -999);
}

TEST(CursorTest, AValueThatDoesNotConvertOrFitLeavesTheRecordAsItWas) {
  OpenRecipes t;
  SetInt(*t.Cursor, fCode, 5);
  const std::vector<std::uint8_t> before = t.Bytes();
  TQDBVariant word(bftVarchar);
  word.SetAsAnsiString("many");
  EXPECT_ANY_THROW(t.Cursor->SetFieldValue(word, fCode, true, nullptr));
  EXPECT_EQ(t.Bytes(), before);
  // Starting from a null Name makes the second half stricter: a write that marked the field as not
  // null before checking the length would show up in the bytes.
  SetNull(*t.Cursor, fName);
  const std::vector<std::uint8_t> nullName = t.Bytes();
  TQDBVariant longText(bftVarchar);
  // 41 characters do not fit the Name field, and the value is refused as a whole instead of being
  // cut.
  longText.SetAsAnsiString(std::string(41, 'x'));
  EXPECT_QDB_ERROR(t.Cursor->SetFieldValue(longText, fName, true, nullptr), 20056,
                   "Buffer size exceeded - Native error: 20056");
  EXPECT_EQ(t.Bytes(), nullName);
}

TEST(CursorTest, EqualStringsCompareEqualOnceTheirGarbageIsCleared) {
  OpenRecipes t;
  std::vector<std::uint8_t> first, second;
  SetText(*t.Cursor, fName, "Soup");
  first = t.Bytes();
  // The longer text leaves a tail behind: "Soup" and its terminator cover five bytes, so "o soup"
  // of "Tomato soup" remains after them. The text reads the same, but a comparison of bytes does
  // not.
  SetText(*t.Cursor, fName, "Tomato soup");
  SetText(*t.Cursor, fName, "Soup");
  EXPECT_NE(t.Bytes(), first);
  t.Cursor->ClearStringFieldsGarbage(t.Cursor->FCurrentRecordBuffer);
  second = t.Bytes();
  // Puts the first image back and cleans it too, so both histories of "Soup" must end in identical
  // bytes.
  std::memcpy(t.Cursor->FCurrentRecordBuffer, first.data(), first.size());
  t.Cursor->ClearStringFieldsGarbage(t.Cursor->FCurrentRecordBuffer);
  EXPECT_EQ(t.Bytes(), second);
  SetText(*t.Cursor, fName, "Stew");
  // Setting null can leave the old text in the field's memory, so cleaning has to clear the
  // field's full width, not just what follows a terminator.
  SetNull(*t.Cursor, fName);
  t.Cursor->ClearStringFieldsGarbage(t.Cursor->FCurrentRecordBuffer);
  const TQDBFieldDef& name = t.Cursor->FFieldDefs.GetFieldDef(fName);
  const std::vector<std::uint8_t> bytes = t.Bytes();
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + name.MemoryOffset(),
                                      bytes.begin() + name.MemoryOffset() + name.MemoryDataSize()),
            std::vector<std::uint8_t>(name.MemoryDataSize(), 0));
}

TEST(CursorTest, NewBuffersAreZeroAndKeyBuffersStartNull) {
  OpenRecipes t;
  std::uint8_t* key = t.Cursor->AllocateKeyRecordBuffer();
  EXPECT_EQ(std::vector<std::uint8_t>(key, key + t.Cursor->FKeyBufferSize),
            std::vector<std::uint8_t>(t.Cursor->FKeyBufferSize, 0));
  // A zeroed buffer is not yet a key of nulls, because a set bit marks a null field. The buffer
  // has to be initialised after it is allocated.
  t.Cursor->InternalInitKeyBuffer(key);
  EXPECT_EQ(key[0], 0xFF);  // every field null, and no default in a key
  // The pointer is passed by reference and reset, so the caller is not left with a dangling one.
  t.Cursor->FreeRecordBuffer(key);
  EXPECT_EQ(key, nullptr);
}

TEST(CursorTest, APositionSnapshotRestoresTheRecordAndEndsButNotTheIndex) {
  OpenRecipes t;
  t.Cursor->FirstPosition = false;
  t.Cursor->LastPosition = true;
  // 70000 needs more than 16 bits and 513 more than 8, so a snapshot that stored either part too
  // narrowly would restore 4464 or 1 instead.
  t.Cursor->CurrentRecordID = {70000, 513};
  t.Cursor->CurrentIndexID = 4;
  std::uint8_t* pos = t.Cursor->SavePosition();
  t.Cursor->FirstPosition = true;
  t.Cursor->LastPosition = false;
  t.Cursor->CurrentRecordID = {1, 1};
  t.Cursor->CurrentIndexID = 9;
  t.Cursor->RestorePosition(pos);
  TQDBCursor::FreePosition(pos);
  EXPECT_FALSE(t.Cursor->FirstPosition);
  EXPECT_TRUE(t.Cursor->LastPosition);
  EXPECT_EQ(t.Cursor->CurrentRecordID, (TQDBPageItemID{70000, 513}));
  // The index chosen after the snapshot stays, so restoring a position does not switch the order
  // the cursor moves in.
  EXPECT_EQ(t.Cursor->CurrentIndexID, 9);
  EXPECT_EQ(pos, nullptr);
}

TEST(CursorTest, RangesFiltersAndIndexesShapeTheView) {
  OpenRecipes t;
  EXPECT_FALSE(t.Cursor->IsViewRestricted());
  // Switched on by hand, so that the check after ApplyRange shows that a new range turns off a
  // bitmap made for the earlier view. Removing the range must do the same.
  t.Cursor->Bitmap().SetActive(true);
  std::uint8_t* start = t.Cursor->AllocateKeyRecordBuffer();
  t.Cursor->ApplyRange(start, nullptr, 1, 0, true, false);
  EXPECT_FALSE(t.Cursor->Bitmap().Active());
  EXPECT_TRUE(t.Cursor->IsRangeApplied());
  EXPECT_TRUE(t.Cursor->FRangeStartExclusive);
  t.Cursor->Bitmap().SetActive(true);
  t.Cursor->ResetRange();
  EXPECT_FALSE(t.Cursor->Bitmap().Active());
  EXPECT_FALSE(t.Cursor->IsViewRestricted());
  // The range only borrowed this buffer; the test allocated it and frees it once the range is
  // gone.
  t.Cursor->FreeRecordBuffer(start);

  TestExpression where([](const std::uint8_t*) { return true; });
  t.Cursor->SetSQLFilter(&where, nullptr, nullptr);
  EXPECT_EQ(where.AssignedCursor, t.Cursor.get());
  EXPECT_TRUE(t.Cursor->IsFilterApplied());
  // The filter is removed first, so the distinct field count alone has to make the view
  // restricted.
  t.Cursor->SetSQLFilter(nullptr, nullptr, nullptr);
  t.Cursor->FDistinctFieldCount = 1;
  EXPECT_TRUE(t.Cursor->IsViewRestricted());

  // An unknown index name raises nothing here; the cursor just has no index applied.
  t.Cursor->SetIndexName("idxNone");
  EXPECT_FALSE(t.Cursor->IsIndexApplied());
}

TEST(CursorTest, ProjectionsNumberRepeatedAliases) {
  OpenRecipes t;
  // Field names are matched without regard to case, a repeated alias gets a number, and an empty
  // alias falls back to the field's name.
  t.Project({"Name", "name", "Code"}, {"N", "N", ""});
  EXPECT_EQ(t.VisibleNames(), (std::vector<std::string>{"N", "N_1", "Code"}));
  EXPECT_EQ(t.Cursor->FVisibleFieldDefs.GetFieldDef(1).FieldNoReference(), fName);
  // Only aliases are made distinct; a field listed twice without one keeps its plain name both
  // times.
  t.Project({"Name", "Name"}, {"", ""});
  EXPECT_EQ(t.VisibleNames(), (std::vector<std::string>{"Name", "Name"}));
  // The second X becomes X_1, which then collides with the alias given for Rating, so that one
  // becomes X_1_1.
  t.Project({"Name", "Code", "Rating"}, {"X", "X", "X_1"});
  EXPECT_EQ(t.VisibleNames(), (std::vector<std::string>{"X", "X_1", "X_1_1"}));

  plat::TStringList two, one, none;
  two.Add("Name");
  two.Add("Code");
  one.Add("");
  EXPECT_QDB_ERROR(t.Cursor->ApplyProjection(two, one), 10321,
                   "Error - different list lengths. L1 = 2, L2 = 1 - Native error: 10321");
  EXPECT_QDB_ERROR(t.Cursor->ApplyProjection(none, none), 10322,
                   "No fields were specified while setting projection - Native error: 10322");
  // The alias list gets one blank entry to match, so the call passes the length check and fails at
  // the field lookup.
  one.Clear();
  one.Add("Stars");
  plat::TStringList alias;
  alias.Add("");
  EXPECT_QDB_ERROR(t.Cursor->ApplyProjection(one, alias), 10323, "Cannot find field Stars - Native error: 10323");
}

TEST(CursorTest, RenamedFieldsAreCheckedByTheNameTheyGet) {
  OpenRecipes t;
  // The qualified call runs the base class version directly, past an override in a derived cursor.
  EXPECT_QDB_ERROR(t.Cursor->TQDBCursor::RenameField("Stars", "Rank"), 30345,
                   "Field 'Stars' not found - Native error: 30345");
  EXPECT_QDB_ERROR(t.Cursor->TQDBCursor::RenameField("Code", "RATING"), 30346,
                   "Cannot rename field 'Code'. Field 'RATING' already exists - Native error: 30346");
  const std::string longName(255, 'r');
  // The name is 256 characters long and is cut to 255, which drops the "1".
  t.Cursor->TQDBCursor::RenameField("Rating", longName + "1");
  EXPECT_EQ(t.Cursor->FFieldDefs.GetFieldDef(fRating).Name(), longName);
  // Uncut, the two long names differ in their last character. The duplicate check therefore has to
  // run on the cut name, which is also the one the message shows.
  EXPECT_QDB_ERROR(t.Cursor->TQDBCursor::RenameField("Code", longName + "2"), 30346,
                   "Cannot rename field 'Code'. Field '" + longName + "' already exists - Native error: 30346");
}

}  // namespace
}  // namespace qdb::test
