// The stream form of TQDBVariant: the bytes it writes, a file that another process
// reads back, and streams that are cut short or damaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/streams/QDBFileStream.h"
#include "engine/foundation/values/QDBVariant.h"
#include "platform/os/FileStream.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/StringStream.h"
#include "tests/support/TempDir.h"
#include "tests/support/FileContent.h"

namespace qdb {
namespace {

using test::ReadFile;

// Copies the bytes into the value as they stand, so the caller supplies any closing zero. A view
// made with an explicit length keeps zeros inside the bytes.
TQDBVariant Data(TQDBBaseFieldType Type, std::string_view Bytes) {
  TQDBVariant value;
  value.SetData(Bytes.data(), static_cast<std::int32_t>(Bytes.size()), Type, true);
  return value;
}

// The identity wrapper keeps Value out of template deduction, so T comes from the setter alone. A
// plain literal such as -128 then converts to the setter's own parameter type instead of clashing
// with it as an int.
template <class T>
TQDBVariant VariantOf(void (TQDBVariant::*Setter)(T), std::type_identity_t<T> Value) {
  TQDBVariant value;
  (value.*Setter)(Value);
  return value;
}

// A value of every storage type, nulls among them: the types that hold no value
// (bftUnknown, bftBFile) only as nulls.
std::vector<TQDBVariant> GoldenValues() {
  // The order here is the order of the bytes in the golden file. The writer, the reader and the
  // test that counts the reader's lines walk this same list, so adding, moving or changing a value
  // also means writing the file anew.
  std::vector<TQDBVariant> values;
  values.emplace_back(bftUnknown);
  // Three bytes for two letters: the literal's own closing zero is the third. The memo values
  // further down are stored without one.
  values.push_back(Data(bftChar, std::string_view("\xD9\xE8", 3)));  // "Щи" in the engine code page
  values.push_back(Data(bftWideChar, std::string_view("\x51\x04\x36\x04\0\0", 6)));  // "ёж"
  values.push_back(VariantOf(&TQDBVariant::SetAsAnsiString, "abc"));
  values.push_back(VariantOf(&TQDBVariant::SetAsWideString, u"Щи да каша"));
  values.push_back(VariantOf(&TQDBVariant::SetAsShortint, -128));
  values.push_back(VariantOf(&TQDBVariant::SetAsSmallint, -32768));
  values.push_back(VariantOf(&TQDBVariant::SetAsInteger, 0x12345678));
  values.push_back(VariantOf(&TQDBVariant::SetAsInt64, 0x0123456789ABCDEF));
  values.push_back(VariantOf(&TQDBVariant::SetAsByte, 255));
  values.push_back(VariantOf(&TQDBVariant::SetAsWord, 65535));
  values.push_back(VariantOf(&TQDBVariant::SetAsCardinal, 4000000000u));
  values.push_back(VariantOf(&TQDBVariant::SetAsSingle, 0.1f));
  values.push_back(VariantOf(&TQDBVariant::SetAsDouble, -2.7));
  // Lies far beyond the range of a double, so a detour through double on the way to the stream
  // would lose it.
  values.push_back(VariantOf(&TQDBVariant::SetAsExtended, 1e4000L));
  values.push_back(VariantOf(&TQDBVariant::SetAsQDBDate, 738950));
  // Milliseconds since midnight: 45015000 is 12:30:15.
  values.push_back(VariantOf(&TQDBVariant::SetAsQDBTime, 45015000));
  values.push_back(VariantOf(&TQDBVariant::SetAsQDBDateTime, TQDBDateTime{738950, 45015000}));
  values.push_back(Data(bftBlob, std::string_view("\0\x01\xFF", 3)));
  values.push_back(Data(bftClob, "memo"));
  values.push_back(Data(bftWideClob, std::string_view("\x3C\x04\x35\x04", 4)));  // "ме"
  values.push_back(VariantOf(&TQDBVariant::SetAsBoolean, true));
  values.push_back(VariantOf(&TQDBVariant::SetAsCurrency, 1234.5678));
  values.push_back(Data(bftBytes, std::string_view("\0ab", 3)));
  values.push_back(Data(bftVarBytes, std::string_view("x\0", 2)));
  values.emplace_back(bftBFile);
  values.emplace_back(bftDate);
  return values;
}

// Compares stored bytes, not meaning, so an integer 5 and a double 5 differ. Two nulls of one type
// are equal without a look at their data, whose pointer can be null.
bool SameValue(const TQDBVariant& a, const TQDBVariant& b) {
  if (a.DataType() != b.DataType() || a.IsNull() != b.IsNull()) return false;
  return a.IsNull() || (a.DataSize() == b.DataSize() && std::memcmp(a.pData(), b.pData(), a.DataSize()) == 0);
}


std::string GoldenFile() { return std::string(QDB_TESTS_DIR "/engine/foundation/values/data/variant-golden.bin"); }

// Writes the golden values to the file args[0]. Run by hand to write the golden file
// anew, only when the stream form is meant to change:
//   foundation_tests --qdb-child WriteVariantGolden tests/engine/foundation/data/variant-golden.bin
QDB_CHILD_SCENARIO(WriteVariantGolden) {
  TQDBFileStream file(args.at(0), plat::fmCreate);
  for (const TQDBVariant& value : GoldenValues()) value.SaveToStream(file);
  // The flush lets the parent's ReadLine see the word. The file is still open here, which is why
  // the parent also waits for the exit before it reads the file.
  std::cout << "written" << std::endl;
  return 0;
}

// Reads the values back from the file args[0] and says for each whether it equals the
// golden one.
QDB_CHILD_SCENARIO(ReadVariantGolden) {
  TQDBFileStream file(args.at(0), plat::fmOpenRead);
  for (const TQDBVariant& expected : GoldenValues()) {
    // Starts with a type of its own, so a match for the other types shows that loading replaces
    // the type with the stored one.
    TQDBVariant loaded(bftSignedInt32);
    loaded.LoadFromStream(file);
    // A loaded value must also own its bytes rather than point into foreign memory.
    std::cout << (SameValue(loaded, expected) && !loaded.IsDataLinked() ? "equal" : "different") << std::endl;
  }
  // Catches a load that leaves bytes behind after the last value, which the comparisons above
  // would not notice.
  std::cout << (file.Position() == file.Size() ? "end" : "more") << std::endl;
  return 0;
}

// Writing and reading run in separate processes, so nothing but the file can carry the values
// across. The written file is also compared with the stored golden one: if saving and loading
// changed together, the round trip would still pass, but this comparison would fail.
TEST(TQDBVariantStream, AnotherProcessReadsBackEveryStorageType) {
  test::TempDir dir;
  const std::string path = dir.File("values.bin");
  test::ChildProcess writer = test::ChildProcess::Start("WriteVariantGolden", {path});
  EXPECT_EQ(writer.ReadLine(), "written");
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_EQ(ReadFile(path), ReadFile(GoldenFile()));

  test::ChildProcess reader = test::ChildProcess::Start("ReadVariantGolden", {path});
  // The reader answers with one line for each value, in list order, so the index in the message
  // points at the entry of GoldenValues that failed.
  for (size_t i = 0; i < GoldenValues().size(); ++i) EXPECT_EQ(reader.ReadLine(), "equal") << "value " << i;
  EXPECT_EQ(reader.ReadLine(), "end");
  EXPECT_EQ(reader.Wait(), 0);
}

// The form is a type byte, a null byte, a four-byte size with the lowest byte first, then the
// data. The integer gives 07, 00, 04 00 00 00, 01 02 03 04, ten bytes in total. The text "abc" has
// size 4 because its closing zero is stored too. A null ends after its second byte, here FF.
TEST(TQDBVariantStream, BytesOfTheStreamForm) {
  const struct {
    TQDBVariant Value;
    std::string Bytes;
  } cases[] = {
      {TQDBVariant(bftDate), "\x0F\xFF"},
      {VariantOf(&TQDBVariant::SetAsInteger, 0x04030201), std::string("\x07\x00\x04\x00\x00\x00\x01\x02\x03\x04", 10)},
      {VariantOf(&TQDBVariant::SetAsAnsiString, "abc"), std::string("\x03\x00\x04\x00\x00\x00" "abc\0", 10)},
  };
  for (const auto& c : cases) {
    test::StringStream stream;
    c.Value.SaveToStream(stream);
    EXPECT_EQ(stream.Data, c.Bytes);

    // Rewinds, since saving left the position at the end.
    stream.Pos = 0;
    // Loading into a value that already holds text checks that the old type and data, or the old
    // non-null state, do not survive.
    TQDBVariant loaded = VariantOf(&TQDBVariant::SetAsAnsiString, "old");
    loaded.LoadFromStream(stream);
    EXPECT_TRUE(SameValue(loaded, c.Value));
  }
  // Any non-zero null byte means null, and nothing follows it.
  test::StringStream stream(std::string("\x07\x01\x07\x00\x04\x00\x00\x00\x05\x00\x00\x00", 12));
  TQDBVariant value;
  value.LoadFromStream(stream);
  EXPECT_TRUE(value.IsNull());
  EXPECT_EQ(value.DataType(), bftSignedInt32);
  // The first load took two bytes, so this one starts at offset 2 and finds a complete integer. It
  // also turns the null value back into one with data.
  value.LoadFromStream(stream);
  EXPECT_EQ(value.AsInteger(), 5);
}

// Builds the six bytes before the data, with the null byte zero for "not null". Header(7, 4) gives
// 07 00 04 00 00 00. The size is copied in the machine's byte order, so the result fits the stream
// form on a little-endian machine.
std::string Header(std::uint8_t Type, std::int32_t Size) {
  std::string bytes{static_cast<char>(Type), '\0', '\0', '\0', '\0', '\0'};
  std::memcpy(&bytes[2], &Size, 4);
  return bytes;
}

// The code tells which part failed: 10183 the type, 10184 the null byte, 10185 the size, 10186 the
// data or a size that does not suit the type. The reported position is where the part began: with
// four bytes in the stream, the size starts at 2 and gets 2 of its 4 bytes. Text needs room for
// its closing zero, so size 0 is refused, and wide text needs an even size.
TEST(TQDBVariantStream, RefusesShortAndDamagedStreams) {
  const std::string read = "Cannot read from stream. Position = ";
  const struct {
    std::string Bytes;
    int Code;
    std::string Message;
  } cases[] = {
      {"", 10183, read + "0, Stream size = 0, Block size = 1, Bytes Read = 0"},
      {"\x07", 10184, read + "1, Stream size = 1, Block size = 1, Bytes Read = 0"},
      {std::string("\x07\x00\x04\x00", 4), 10185, read + "2, Stream size = 4, Block size = 4, Bytes Read = 2"},
      {Header(7, 4) + "\x01\x02", 10186, "Stored 'INTEGER' value of 4 bytes is longer than the 2 bytes left in the stream"},
      {Header(18, 0x7FFFFFFF) + "x", 10186,
       "Stored 'BLOB' value of 2147483647 bytes is longer than the 1 bytes left in the stream"},
      {std::string("\x1A\x00", 2), 10183, "Unknown DataType: '26'"},
      {Header(7, 100) + std::string(100, 'x'), 10186, "Invalid size 100 of a stored 'INTEGER' value"},
      {Header(14, 8) + std::string(8, 'x'), 10186, "Invalid size 8 of a stored 'EXTENDED' value"},
      {Header(3, 0), 10186, "Invalid size 0 of a stored 'STRING' value"},
      {Header(3, -1), 10186, "Invalid size -1 of a stored 'STRING' value"},
      {Header(4, 3) + "a\0b", 10186, "Invalid size 3 of a stored 'WIDESTRING' value"},
      {Header(20, 1) + "a", 10186, "Invalid size 1 of a stored 'WIDEMEMO' value"},
      {Header(0, 4) + "abcd", 10186, "Invalid size 4 of a stored 'Unknown' value"},
      {Header(25, 1) + "a", 10186, "Invalid size 1 of a stored 'Unknown' value"},
      {Header(3, 2) + "ab", 10186, "Stored 'STRING' value does not end with a zero"},
      {Header(4, 4) + std::string("a\0b\0", 4), 10186, "Stored 'WIDESTRING' value does not end with a zero"},
  };
  for (const auto& c : cases) {
    test::StringStream stream(c.Bytes);
    // Holds 9 beforehand, so the null check below proves that a failed load clears the old value.
    TQDBVariant value = VariantOf(&TQDBVariant::SetAsInteger, 9);
    EXPECT_QDB_ERROR(value.LoadFromStream(stream), c.Code, c.Message + " - Native error: " + std::to_string(c.Code));
    EXPECT_TRUE(value.IsNull());
  }
}

// A stream that takes only so many bytes.
class CappedStream : public test::StringStream {
public:
  // The capacity counts from the start of the stream, not for a single write.
  explicit CappedStream(std::int64_t Capacity) : FCapacity(Capacity) {}
  std::int32_t Write(const void* Buffer, std::int32_t Count) override {
    // Passes on what still fits and returns the shorter count, as a full disk would. With capacity
    // 4 and position 2, a four-byte write stores 2. The position must not exceed the capacity, or
    // the count turns negative. Narrowing loses nothing, as the minimum is at most Count.
    return StringStream::Write(Buffer, static_cast<std::int32_t>(std::min<std::int64_t>(Count, FCapacity - Pos)));
  }

private:
  std::int64_t FCapacity;
};

// The integer takes ten bytes, and each capacity stops inside another part: 0 at the type, 1 at
// the null byte, 4 halfway through the size, 9 one byte before the end of the data. The message
// gives the position before the failed part but the stream size after it: with capacity 9,
// position 6 and size 9, as 3 of the 4 data bytes went in.
TEST(TQDBVariantStream, ReportsWhichPartCouldNotBeWritten) {
  const TQDBVariant value = VariantOf(&TQDBVariant::SetAsInteger, 1);
  const struct {
    std::int64_t Capacity;
    int Code;
    std::string Message;
  } cases[] = {
      {0, 10179, "Position = 0, Stream size = 0, Block size = 1, Bytes Write = 0"},
      {1, 10180, "Position = 1, Stream size = 1, Block size = 1, Bytes Write = 0"},
      {4, 10181, "Position = 2, Stream size = 4, Block size = 4, Bytes Write = 2"},
      {9, 10182, "Position = 6, Stream size = 9, Block size = 4, Bytes Write = 3"},
  };
  for (const auto& c : cases) {
    CappedStream stream(c.Capacity);
    EXPECT_QDB_ERROR(value.SaveToStream(stream), c.Code,
                     "Cannot write to stream. " + c.Message + " - Native error: " + std::to_string(c.Code));
  }
}

}  // namespace
}  // namespace qdb
