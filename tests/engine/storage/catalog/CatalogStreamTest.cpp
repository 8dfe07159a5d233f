// The stored form of the catalogue lists: golden bytes, streams cut at every length,
// damaged counts and names, and the limits of stored names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "engine/storage/records/QDBRecordFields.h"
#include "tests/engine/storage/catalog/CatalogFixture.h"
#include "tests/support/HexDump.h"
#include "tests/support/QDBAsserts.h"

namespace qdb {
namespace {

using test::StringStream;
using test::TCatalogFixture;

// A stream that notes where every read starts and how many bytes it asks for.
class RecordingStream : public StringStream {
public:
  using StringStream::StringStream;
  // Count is the size asked for, not the size delivered, so Position + Count is where the element
  // ends in an undamaged stream. The cut test relies on that sum to tell which elements a
  // shortened stream still holds whole.
  struct TRead {
    std::int64_t Position;
    std::int32_t Count;
  };
  std::int32_t Read(void* Buffer, std::int32_t Count) override {
    // Noted before the base class reads, because that read moves Pos past the element.
    Reads.push_back({Pos, Count});
    return StringStream::Read(Buffer, Count);
  }
  // In call order, so entry i pairs with entry i of GoldenElementCodes. That pairing holds while
  // the loaders make one Read call per element.
  std::vector<TRead> Reads;
};

// The read codes of the golden stream's elements, in the order they are read.
std::vector<std::int32_t> GoldenElementCodes() {
  // Written out by hand rather than derived from the loaders, so a reordered, added or dropped
  // read shows up as a mismatch. The sequence mirrors the fixture: three fields, one index of two
  // columns, then a NOT NULL, a CHECK and two UNIQUE constraints. Change the fixture and this list
  // has to follow. The named parts are the runs that several definitions share.
  const std::vector<std::int32_t> base = {10166, 10167, 10169};
  const std::vector<std::int32_t> autoinc = {30407, 30408, 30409, 30410, 30411};
  const std::vector<std::int32_t> variant = {10183, 10184, 10185, 10186};
  const std::vector<std::int32_t> nullVariant = {10183, 10184};
  std::vector<std::int32_t> codes;
  auto add = [&codes](const std::vector<std::int32_t>& part) { codes.insert(codes.end(), part.begin(), part.end()); };
  // A list opens with its count, read under the same code 10159 for fields, indexes and
  // constraints. Occurrences 0, 1 and 2 of that code therefore mark where the three lists start.
  add({10159});
  // The first field has a default value, which takes four reads; the other two have none, and
  // their default stops after two.
  add(base), add({10187, 10188, 10189}), add(autoinc), add(variant);
  add(base), add({10187, 10188, 10189}), add(autoinc), add(nullVariant);
  // The third field is the BLOB: 10192 to 10194 are its compression algorithm, compression mode
  // and block size, read between the field size and the autoincrement part.
  add(base), add({10187, 10188, 10189, 10192, 10193, 10194}), add(autoinc), add(nullVariant);
  add({10159});
  add(base), add({10349, 10350, 10351, 10352, 10353});
  // Five reads a column; the cut test passes the same 5 to addRun to find where the columns end.
  for (int column = 0; column < 2; ++column) add({10358, 10359, 10360, 10361, 20168});
  add({10159});
  add({10220}), add(base), add({10249, 10250, 10251, 10252, 10253, 10254, 10255, 10256, 10257});
  add({10220}), add(base), add({10230, 10231, 10232, 10233, 10234, 10235, 10236, 10237, 10238}), add(variant),
      add(variant);
  // A constraint's kind (10220) is read ahead of its base part, unlike fields and indexes, which
  // begin with the base part. Each UNIQUE constraint here has one column, the three reads 30310 to
  // 30312.
  for (int kind = 0; kind < 2; ++kind) {
    add({10220}), add(base), add({30303, 30304, 30317, 30305, 30306, 30307, 30308, 30321, 30322, 30309});
    add({30310, 30311, 30312});
  }
  return codes;
}

// The reads of loading the whole golden stream, one per element.
std::vector<RecordingStream::TRead> GoldenReads(const std::string& Golden) {
  RecordingStream stream(Golden);
  TQDBFieldDefs fields;
  TQDBIndexDefs indexes;
  TQDBConstraintDefs constraints;
  test::LoadCatalog(stream, fields, indexes, constraints);
  return stream.Reads;
}

// Where the golden stream's element with the code starts (the n-th such element).
std::int64_t ElementPosition(const std::string& Golden, std::int32_t Code, int Occurrence = 0) {
  // Codes and reads are matched by index, so both must describe the same undamaged stream. Callers
  // that damage a stream look positions up in the golden copy, since loading the damaged one may
  // throw before it reaches the element.
  const std::vector<std::int32_t> codes = GoldenElementCodes();
  const std::vector<RecordingStream::TRead> reads = GoldenReads(Golden);
  // Occurrence counts from 0 and goes down on a matching code alone, because && skips the
  // decrement otherwise. With code 10187 and Occurrence 2 the first two fields turn it to 1 and
  // then 0, and the third field's position is returned.
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == Code && Occurrence-- == 0) return reads[i].Position;
  // Marks the test failed but lets it go on, with position 0 as the answer.
  ADD_FAILURE() << "no element " << Code;
  return 0;
}

TEST(CatalogStream, TheListsSaveToTheirGoldenBytesAndLoadBackToTheSame) {
  const std::string golden = TCatalogFixture().Save();
  // Compared as hex dumps, so a difference shows as readable text instead of raw bytes.
  EXPECT_EQ(test::HexDump(golden), test::ReadGolden(std::string(QDB_TESTS_DIR "/engine/storage/catalog/data/CatalogLists.hex")));

  StringStream stream(golden);
  TQDBFieldDefs fields;
  TQDBIndexDefs indexes;
  TQDBConstraintDefs constraints;
  test::LoadCatalog(stream, fields, indexes, constraints);
  // The load must end exactly at the last byte; a reader that stopped short would otherwise pass
  // unnoticed.
  EXPECT_EQ(stream.Pos, std::int64_t(golden.size()));
  EXPECT_EQ(fields.LoadedItemCount(), 3);
  EXPECT_EQ(indexes.LoadedItemCount(), 1);
  ASSERT_EQ(indexes.Count(), 1);
  EXPECT_FALSE(indexes.GetIndexDef(0).Temporary());
  EXPECT_EQ(fields.GetFieldDef(0).DefaultValue().AsAnsiString(), "Soup");
  EXPECT_EQ(fields.GetFieldDef(0).MemoryDataSize(), 21);
  EXPECT_EQ(fields.GetFieldDef(2).DiskDataSize(), 6);
  EXPECT_EQ(fields.GetFieldDef(2).BLOBCompressionAlgorithm(), acaZLIB);

  // Saves the loaded lists, not the fixture's, so a value lost or altered while loading changes
  // the bytes. The lists go out in the order LoadCatalog reads them: fields, indexes, constraints.
  StringStream again;
  fields.SaveToStream(again);
  indexes.SaveToStream(again);
  constraints.SaveToStream(again);
  EXPECT_EQ(again.Data, golden);
}

// After the base part a field's part is 39 bytes and its default; a BLOB's is 6 more.
TEST(CatalogStream, AFieldStoresBLOBSettingsOnlyForBLOBTypes) {
  const std::string golden = TCatalogFixture().Save();
  // Measured from the storage type (10187) to the default value (10183). Occurrence 0 is the first
  // field and 2 the BLOB field. The 6 extra bytes are one for the algorithm, one for the mode and
  // four for the block size.
  const std::int64_t titleTypes = ElementPosition(golden, 10187, 0);
  const std::int64_t titleDefault = ElementPosition(golden, 10183, 0);
  const std::int64_t photoTypes = ElementPosition(golden, 10187, 2);
  const std::int64_t photoDefault = ElementPosition(golden, 10183, 2);
  EXPECT_EQ(titleDefault - titleTypes, 39);
  EXPECT_EQ(photoDefault - photoTypes, 45);
}

TEST(CatalogStream, AStreamCutAnywhereFailsWithTheCodeOfTheElementCut) {
  const std::string golden = TCatalogFixture().Save();
  const std::vector<std::int32_t> codes = GoldenElementCodes();
  const std::vector<RecordingStream::TRead> reads = GoldenReads(golden);
  // The indexing below steps through both vectors together, so unequal lengths end the test here.
  ASSERT_EQ(codes.size(), reads.size());
  // The columns of an index or UNIQUE definition: a cut inside them that leaves fewer
  // bytes than their count asks for (MinSize bytes a column) is the count's fault.
  struct TColumnRun {
    // Start and End bound the column bytes, End excluded. CountCode is the read code of the count
    // that announced the columns.
    std::int64_t Start, End;
    std::int32_t Count, MinSize, CountCode;
  };
  std::vector<TColumnRun> runs;
  auto addRun = [&](std::size_t CountElement, std::size_t FirstColumnElement, int ElementsPerColumn,
                    std::int32_t MinSize) {
    // The count comes from the stored bytes, so the run's end follows what the stream really
    // announces. For the index, count 2 at five reads a column makes the last read
    // FirstColumnElement + 9.
    const auto count =
        GetLittleEndian<std::int32_t>(reinterpret_cast<const std::uint8_t*>(&golden[reads[CountElement].Position]));
    const RecordingStream::TRead& last = reads[FirstColumnElement + count * ElementsPerColumn - 1];
    runs.push_back({reads[FirstColumnElement].Position, last.Position + last.Count, count, MinSize, codes[CountElement]});
  };
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // One more element (10353) lies between an index's column count and its first column, hence i
    // + 2. In a UNIQUE definition the columns follow the count directly, hence i + 1.
    if (codes[i] == 10352) addRun(i, i + 2, 5, 7);
    if (codes[i] == 30309) addRun(i, i + 1, 3, 9);
  }
  // The field list's definitions end where the next definition or list begins.
  const std::int64_t fieldEnds[] = {ElementPosition(golden, 10166, 1), ElementPosition(golden, 10166, 2),
                                    ElementPosition(golden, 10159, 1)};

  // Stops one byte short of the full size, since the whole stream loads without an error.
  for (std::int64_t length = 0; length < std::int64_t(golden.size()); ++length) {
    // Finds the first element that does not fit whole into the kept bytes. At length 3 the
    // four-byte field count is itself cut, so cut stays 0 and the expected code is 10159.
    std::size_t cut = 0;
    while (reads[cut].Position + reads[cut].Count <= length) ++cut;
    std::int32_t expected = codes[cut];
    // The loader weighs a column count against the bytes left before it reads a column. The
    // index's two columns need at least 2 * 7 = 14 bytes: a cut 13 bytes into them is reported as
    // the count's error 10352, a cut at 14 or later as the error of the column element it hits.
    for (const TColumnRun& run : runs)
      if (reads[cut].Position >= run.Start && reads[cut].Position < run.End &&
          length - run.Start < std::int64_t(run.Count) * run.MinSize)
        expected = run.CountCode;
    StringStream stream(golden.substr(0, length));
    TQDBFieldDefs fields;
    TQDBIndexDefs indexes;
    TQDBConstraintDefs constraints;
    const EQDBException error = test::Raised([&] { test::LoadCatalog(stream, fields, indexes, constraints); });
    ASSERT_EQ(error.NativeError, expected) << "cut at " << length << ": " << error.Message();
    // A field joins the list once it has been read whole, so the count equals the number of
    // definition ends at or before the cut. A cut exactly at fieldEnds[0] leaves one field.
    if (length < fieldEnds[2]) {
      int whole = 0;
      while (whole < 3 && fieldEnds[whole] <= length) ++whole;
      EXPECT_EQ(fields.Count(), whole) << "cut at " << length;
    }
    // The index list is complete where the constraint list's count begins, the third 10159. A
    // half-read index must not stay in the list.
    const bool indexListWhole = length >= ElementPosition(golden, 10159, 2);
    EXPECT_EQ(indexes.Count(), indexListWhole ? 1 : 0) << "cut at " << length;
  }
}

struct TDamage {
  const char* What;
  std::int32_t ElementCode;  // the element whose bytes are replaced
  // Counted from 0, as ElementPosition takes it.
  int Occurrence;
  int Offset;                // into the element
  // Written over the stored bytes, so the stream keeps its length and later elements keep their
  // places. Numbers are little-endian: {1, 1, 0, 0} is 1 + 256 = 257.
  std::vector<std::uint8_t> Bytes;
  // Differs from ElementCode where another check rejects the value: a constraint kind is read
  // whole under 10220, and then refused with 30316.
  std::int32_t ExpectedCode;
};

TEST(CatalogStream, DamagedCountsSizesAndOrdinalsRaiseTheirElementsReadCode) {
  // The counts are tried just outside their limits and at the extremes: 2^31-1 would overflow or
  // exhaust memory if it were used before being checked, and -1 would turn huge in an unsigned
  // size. The length-byte rows break the agreement between a name's count and the length stored
  // inside it.
  const TDamage damages[] = {
      {"UNIQUE name count 0", 30305, 0, 0, {0, 0, 0, 0}, 30305},
      {"UNIQUE name count 257", 30305, 0, 0, {1, 1, 0, 0}, 30305},
      {"UNIQUE name count 2^31-1", 30305, 0, 0, {0xFF, 0xFF, 0xFF, 0x7F}, 30305},
      {"UNIQUE length byte against count", 30308, 0, 0, {3}, 30308},
      {"NOT NULL count 0", 10254, 0, 0, {0}, 10254},
      {"NOT NULL length byte against count", 10255, 0, 0, {9}, 10255},
      {"CHECK length byte against count", 10236, 0, 0, {0}, 10236},
      {"index column count -1", 10352, 0, 0, {0xFF, 0xFF, 0xFF, 0xFF}, 10352},
      {"index column count 2^31-1", 10352, 0, 0, {0xFF, 0xFF, 0xFF, 0x7F}, 10352},
      {"UNIQUE column count 2^31-1", 30309, 1, 0, {0xFF, 0xFF, 0xFF, 0x7F}, 30309},
      {"UNIQUE column count -1", 30309, 1, 0, {0xFF, 0xFF, 0xFF, 0xFF}, 30309},
      {"field size -5", 10189, 0, 0, {0xFB, 0xFF, 0xFF, 0xFF}, 10189},
      {"field size beyond 32-bit buffers", 10189, 0, 0, {0xFF, 0xFF, 0xFF, 0x7F}, 10189},
      {"storage type ordinal 200", 10187, 0, 0, {200}, 10187},
      {"storage type without size", 10187, 1, 0, {0}, 10187},
      {"declared type ordinal 200", 10188, 1, 0, {200}, 10188},
      {"declared type of another storage type", 10188, 1, 0, {aftExtended}, 10188},
      {"compression algorithm 9", 10192, 0, 0, {9}, 10192},
      {"compression mode 10", 10193, 0, 0, {10}, 10193},
      {"BLOB block size -1", 10194, 0, 0, {0xFF, 0xFF, 0xFF, 0xFF}, 10194},
      {"index type 2", 10349, 0, 0, {2}, 10349},
      {"field list count -1", 10159, 0, 0, {0xFF, 0xFF, 0xFF, 0xFF}, 10159},
      {"constraint kind FK", 10220, 0, 0, {ctFK}, 30316},
      {"constraint kind 5", 10220, 2, 0, {5}, 30316},
  };
  const std::string golden = TCatalogFixture().Save();
  for (const TDamage& damage : damages) {
    // A fresh copy for each row, so one damage never hides another.
    std::string damaged = golden;
    const std::int64_t at = ElementPosition(golden, damage.ElementCode, damage.Occurrence) + damage.Offset;
    std::memcpy(&damaged[at], damage.Bytes.data(), damage.Bytes.size());
    StringStream stream(damaged);
    TQDBFieldDefs fields;
    TQDBIndexDefs indexes;
    TQDBConstraintDefs constraints;
    const EQDBException error = test::Raised([&] { test::LoadCatalog(stream, fields, indexes, constraints); });
    EXPECT_EQ(error.NativeError, damage.ExpectedCode) << damage.What << ": " << error.Message();
  }
}

// One random damage of a stream: a flipped bit, a run of random bytes, a 32-bit value
// that counts and sizes get wrong (0, -1, 255, 256, 257, the extremes), a cut, a byte
// inserted or dropped.
std::string Mutated(const std::string& Stream, std::mt19937& Random) {
  std::string damaged = Stream;
  // A first mutation may have cut the stream to nothing, and the modulo below would then divide by
  // zero.
  if (damaged.empty()) return damaged;
  const std::size_t at = Random() % damaged.size();
  switch (Random() % 6) {
    // % binds tighter than <<, so this flips one bit, 0 to 7.
    case 0: damaged[at] = char(damaged[at] ^ (1 << Random() % 8)); break;
    case 1:
      // One to eight bytes, fewer when the end of the stream comes first.
      for (std::size_t i = at, n = 1 + Random() % 8; n > 0 && i < damaged.size(); --n, ++i) damaged[i] = char(Random());
      break;
    case 2: {
      const std::int32_t values[] = {0, -1, 255, 256, 257, INT32_MAX, INT32_MIN};
      std::uint8_t bytes[4];
      PutLittleEndian(bytes, values[Random() % std::size(values)]);
      // Near the end fewer than four bytes are replaced by four, so the stream grows: at position
      // 8 of 10 bytes, two give way to four and the size becomes 12.
      damaged.replace(at, std::min<std::size_t>(4, damaged.size() - at), reinterpret_cast<char*>(bytes), 4);
      break;
    }
    case 3: damaged.resize(at); break;
    case 4: damaged.insert(damaged.begin() + at, char(Random())); break;
    default: damaged.erase(at, 1);
  }
  return damaged;
}

// The bytes a caller hands for a field's value: the dataset layer sizes them by the
// declared type.
std::int32_t CallerValueSize(const TQDBFieldDef& Def) {
  // The types named here have a caller size of their own; the rest take the size of their base
  // type. A size too small would make the sanitizers report the test's own buffer.
  switch (Def.AdvancedFieldType()) {
    case aftShortint: return 2;
    case aftCardinal:
    case aftSingle:
    case aftExtended: return 8;
    default: return GetDataTypeSize(AdvancedToBaseFieldType(Def.AdvancedFieldType()), Def.FieldSize());
  }
}

// Every field of loaded definitions is written and read back within its record and
// the caller's value (records of a modest size only).
void WriteAndReadEveryField(TQDBFieldDefs& Fields) {
  // Damage can change types and sizes, so the offsets are worked out anew before the record is
  // sized and filled.
  Fields.RecalcFieldOffsets();
  // A damaged field size may be valid and still enormous; records above 1 MiB are skipped to keep
  // the run quick and small in memory.
  if (Fields.GetMemoryRecordBufferSize() > (1 << 20)) return;
  std::vector<std::uint8_t> record(Fields.GetMemoryRecordBufferSize());
  for (std::int32_t i = 0; i < Fields.Count(); ++i) {
    // Allocated at exactly the caller's size, so an access even one byte past it is caught by the
    // address sanitizer.
    std::vector<std::uint8_t> value(CallerValueSize(Fields.GetFieldDef(i)), 'x');
    SetFieldDataToRecordBuffer(i, Fields, value.data(), record.data());
    EXPECT_TRUE(GetFieldDataFromRecordBuffer(i, Fields, value.data(), record.data()));
  }
}

// Damaged streams load or raise an engine error, never anything else, and the sanitizers
// watch every read. What loads is safe for the record routines, and is stored again and
// loads back to the same bytes.
// QDB_MUTATIONS sets the number of damaged streams, for example 100000 for a long run.
TEST(CatalogStream, DamagedStreamsLoadOrRaiseAnEngineError) {
  const char* count = std::getenv("QDB_MUTATIONS");
  // Text that is not a number makes atoi return 0, and then no stream is tried.
  const int mutations = count ? std::atoi(count) : 3000;
  const std::string golden = TCatalogFixture().Save();
  // The fixed seed makes runs repeatable: the mutation number in a failure message leads back to
  // the same damaged stream, as long as the golden bytes and Mutated stay the same.
  std::mt19937 random(14);
  for (int i = 0; i < mutations; ++i) {
    std::string damaged = Mutated(golden, random);
    // About half of the streams are damaged twice, which reaches states a single fault cannot.
    if (random() % 2 != 0) damaged = Mutated(damaged, random);
    StringStream stream(damaged);
    TQDBFieldDefs fields;
    TQDBIndexDefs indexes;
    TQDBConstraintDefs constraints;
    try {
      test::LoadCatalog(stream, fields, indexes, constraints);
    } catch (const EQDBException&) {
      // A refused stream is a good outcome. The lists may be partly filled by then, so they are
      // not examined further.
      continue;
    } catch (const std::exception& e) {
      FAIL() << "mutation " << i << ": " << typeid(e).name() << ": " << e.what();
    }
    WriteAndReadEveryField(fields);
    StringStream saved;
    // Whatever a load accepts, a save must accept too; the checks on both sides have to agree.
    ASSERT_NO_THROW(fields.SaveToStream(saved); indexes.SaveToStream(saved); constraints.SaveToStream(saved))
        << "mutation " << i;
    // The first save is the reference, not the damaged stream, which may hold bytes that loading
    // ignores, such as extra ones after the last list.
    StringStream reloaded(saved.Data);
    TQDBFieldDefs fieldsAgain;
    TQDBIndexDefs indexesAgain;
    TQDBConstraintDefs constraintsAgain;
    ASSERT_NO_THROW(test::LoadCatalog(reloaded, fieldsAgain, indexesAgain, constraintsAgain)) << "mutation " << i;
    StringStream savedAgain;
    fieldsAgain.SaveToStream(savedAgain);
    indexesAgain.SaveToStream(savedAgain);
    constraintsAgain.SaveToStream(savedAgain);
    ASSERT_EQ(test::HexDump(savedAgain.Data), test::HexDump(saved.Data)) << "mutation " << i;
  }
}

TEST(CatalogStream, DamageIsReportedWithAClearText) {
  std::string damaged = TCatalogFixture().Save();
  const std::string golden = damaged;
  // The length is given explicitly because the bytes contain zeros, at which a string copy would
  // stop.
  std::memcpy(&damaged[ElementPosition(golden, 30305)], "\x01\x01\x00\x00", 4);
  StringStream stream(damaged);
  TQDBFieldDefs fields;
  TQDBIndexDefs indexes;
  TQDBConstraintDefs constraints;
  EXPECT_QDB_ERROR(test::LoadCatalog(stream, fields, indexes, constraints), 30305,
                   "Stored name count out of range: 257 - Native error: 30305");
  // The NOT NULL, the CHECK and the half-read first UNIQUE; the second UNIQUE is never reached.
  // Fields and indexes behave otherwise: a half-read one is not counted.
  EXPECT_EQ(constraints.Count(), 3) << "a constraint stays in the list as far as it was read";
}

std::string Repeated(char C, std::size_t Count) { return std::string(Count, C); }

TEST(CatalogStream, NamesFillTheirFormButNeverWrapTheirCount) {
  TQDBConstraintDefs constraints;
  TQDBConstraintDefNotNull& notNull = constraints.AddNotNull();
  // 254 characters is the longest name NOT NULL and CHECK definitions store; UNIQUE definitions
  // and index columns take 255.
  notNull.SetTableSchemaName(Repeated('s', 254));
  notNull.SetNames(Repeated('c', 254), Repeated('t', 254), "");
  TQDBConstraintDefCheck& check = constraints.AddCheck();
  check.SetTableSchemaName(Repeated('S', 254));
  check.SetNames(Repeated('C', 254), Repeated('T', 254), "");
  TQDBConstraintDefUnique& unique = constraints.AddUnique();
  // Longer than the form holds on purpose: this name is cut to 255 characters without an error, as
  // the check after loading shows, while an overlong NOT NULL column name is refused.
  unique.SetTableSchemaName(Repeated('u', 300));
  unique.SetTableName(Repeated('v', 255));
  unique.SetIndexName(Repeated('w', 255));
  unique.Columns = {{Repeated('x', 255), 4}};
  StringStream stream;
  constraints.SaveToStream(stream);

  // Saving left the position at the end, and loading reads from the current position.
  stream.Pos = 0;
  TQDBConstraintDefs loaded;
  loaded.LoadFromStream(stream);
  ASSERT_EQ(loaded.Count(), 3);
  // The casts depend on the order in which the constraints were added above: NOT NULL, CHECK,
  // UNIQUE.
  const auto& loadedNotNull = static_cast<TQDBConstraintDefNotNull&>(loaded.GetConstraintDef(0));
  EXPECT_EQ(loadedNotNull.TableSchemaName(), Repeated('s', 254));
  EXPECT_EQ(loadedNotNull.TableName(), Repeated('t', 254));
  EXPECT_EQ(loadedNotNull.ColumnName(), Repeated('c', 254));
  const auto& loadedCheck = static_cast<TQDBConstraintDefCheck&>(loaded.GetConstraintDef(1));
  EXPECT_EQ(loadedCheck.ColumnName(), Repeated('C', 254));
  const auto& loadedUnique = static_cast<TQDBConstraintDefUnique&>(loaded.GetConstraintDef(2));
  EXPECT_EQ(loadedUnique.TableSchemaName(), Repeated('u', 255));
  EXPECT_EQ(loadedUnique.IndexName(), Repeated('w', 255));
  EXPECT_EQ(loadedUnique.Columns.at(0).ColumnName, Repeated('x', 255));

  // A 255-character column name does not fit a NOT NULL definition: nothing is written.
  notNull.SetColumnName(Repeated('c', 255));
  StringStream refused;
  EXPECT_QDB_ERROR(constraints.SaveToStream(refused), 10247,
                   "Name '" + Repeated('c', 255) + "' is too long to store: 255 characters, at most 254"
                   " - Native error: 10247");
  // Not even the list's count is out, so the names are checked ahead of the first write.
  EXPECT_TRUE(refused.Data.empty());

  // Nor does a longer index column name fit its length byte.
  TQDBIndexDefs indexes;
  indexes.AddCreated().SetColumnCount(1);
  // 256 is the first length that one byte cannot hold; it would wrap to 0.
  indexes.GetIndexDef(0).GetColumn(0).FieldName = Repeated('i', 256);
  EXPECT_QDB_ERROR(indexes.SaveToStream(refused), 10354,
                   "Name '" + Repeated('i', 256) + "' is too long to store: 256 characters, at most 255"
                   " - Native error: 10354");
  EXPECT_TRUE(refused.Data.empty());
}

// Saving refuses what loading would refuse, before anything is written: metadata that
// no longer loads would cost the table.
TEST(CatalogStream, WhatALoadRefusesIsNeverStored) {
  struct TCase {
    const char* What;
    // Spoils a field definition newly added to a valid fixture.
    std::function<void(TQDBFieldDef&)> Make;
    std::int32_t Code;
    std::string Message;
  };
  const TCase cases[] = {
      {"never typed", [](TQDBFieldDef&) {}, 10170, "Stored field type out of range: 0"},
      {"negative size", [](TQDBFieldDef& Def) { Def.SetFieldDefDataType(aftChar, -1); }, 10172,
       "Stored field size out of range: -1"},
      {"declared type refused after the storage type",
       [](TQDBFieldDef& Def) {
         // The refused second call still leaves its mark: the declared type is now Unknown while
         // the storage type stays INTEGER. Saving has to notice that the two no longer fit
         // together.
         Def.SetFieldDefDataType(aftInteger, 0);
         EXPECT_THROW(Def.SetFieldDefDataType(aftUnknown, 0), EQDBException);
       },
       10171, "Stored declared type 'Unknown' does not fit the storage type 'INTEGER'"},
      {"compression mode 10",
       [](TQDBFieldDef& Def) {
         Def.SetFieldDefDataType(aftBlob, 0);
         Def.SetBLOBCompressionMode(10);
       },
       10176, "Stored compression mode out of range: 10"},
      {"BLOB block size -1",
       [](TQDBFieldDef& Def) {
         Def.SetFieldDefDataType(aftBlob, 0);
         Def.SetBLOBBlockSize(-1);
       },
       10177, "Stored BLOB block size out of range: -1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TCatalogFixture fixture;
    // The bad field comes after the fixture's three valid ones, so an empty stream proves that the
    // whole list is checked before its first byte is written.
    c.Make(fixture.Fields.AddCreated());
    StringStream stream;
    EXPECT_QDB_ERROR(fixture.Fields.SaveToStream(stream), c.Code,
                     c.Message + " - Native error: " + std::to_string(c.Code));
    EXPECT_TRUE(stream.Data.empty());
  }

  TCatalogFixture fixture;
  // The same rule one level deeper: the fault sits in the second column of an index.
  fixture.Indexes.GetIndexDef(0).GetColumn(1).MaxIndexedSize = -1;
  StringStream stream;
  EXPECT_QDB_ERROR(fixture.Indexes.SaveToStream(stream), 20169,
                   "Stored most indexed bytes out of range: -1 - Native error: 20169");
  EXPECT_TRUE(stream.Data.empty());
}

TEST(CatalogStream, AShortWriteRaisesTheElementsWriteCode) {
  TCatalogFixture fixture;
  // Room for the count and the first name's length byte only.
  struct LimitedStream : StringStream {
    std::int32_t Write(const void* Buffer, std::int32_t Count) override {
      // Cuts each write to what is left of 5 bytes, and never below 0. The count takes 4 and the
      // length byte 1; the name then starts at position 5 and gets 0 bytes, which the error text
      // reports as Bytes Write = 0 of a block of 5.
      const std::int32_t room = std::max<std::int32_t>(0, std::min<std::int32_t>(Count, 5 - std::int32_t(Pos)));
      return StringStream::Write(Buffer, room);
    }
  } limited;
  EXPECT_QDB_ERROR(fixture.Fields.SaveToStream(limited), 10165,
                   "Cannot write to stream. Position = 5, Stream size = 5, Block size = 5, Bytes Write = 0"
                   " - Native error: 10165");
}

}  // namespace
}  // namespace qdb
