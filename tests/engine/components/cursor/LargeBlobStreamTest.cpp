// A large BLOB value read through a cursor's reading stream on a database file: the
// stream gives the value as it was when it opened, read in pieces of any size and
// from any position, whatever this process changes or commits before the read.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/foundation/streams/QDBStream.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/engine/components/cursor/RecipeModel.h"

namespace qdb::test {
namespace {

// Bytes that differ at every position from those of another seed.
std::string PictureBytes(std::size_t Size, unsigned Seed) {
  std::string bytes(Size, '\0');
  for (std::size_t i = 0; i < Size; ++i) bytes[i] = char((i * 131 + Seed * 7 + i / 4093) % 251);
  return bytes;
}

// Nine pages and a part of a tenth, in pages of 4 KB.
constexpr std::size_t kPictureSize = 9 * 4096 + 123;

class LargeBlobStreamTest : public DatabaseFileTest {
protected:
  void SetUp() override {
    DatabaseFileTest::SetUp();
    Start(Path);
  }
  void TearDown() override {
    Stop();
    DatabaseFileTest::TearDown();
  }
  // A new file at FilePath with two rows, the first with a large picture, and three
  // cursors on it: a reader and an editor of one session, an editor of another.
  void Start(const std::string& FilePath) {
    CreateFile(FilePath);
    Mine = ConnectFile(FilePath);
    // The same database: another session of this process.
    Theirs = ConnectFile(FilePath);
    ASSERT_EQ(Mine->DatabaseData(), Theirs->DatabaseData());
    CreateRecipeTable(*Mine, "Recipes");
    Reader = std::make_unique<CursorTable>(*Mine, "Recipes");
    MyEditor = std::make_unique<CursorTable>(*Mine, "Recipes");
    TheirEditor = std::make_unique<CursorTable>(*Theirs, "Recipes");
    for (CursorTable* table : {Reader.get(), MyEditor.get(), TheirEditor.get()}) table->UseIndex("idxID");
    ASSERT_EQ(Reader->Append({std::monostate{}, std::int64_t{0}, std::string("one"), std::int64_t{1}, Old}), 0);
    ASSERT_EQ(Reader->Append({std::monostate{}, std::int64_t{0}, std::string("two"), std::int64_t{2}, Small}), 0);
  }
  void Stop() {
    Reader.reset();
    MyEditor.reset();
    TheirEditor.reset();
    Theirs.reset();
    Mine.reset();
  }

  static void SetPicture(CursorTable& Table, std::int64_t ID, const std::string& Bytes) {
    ASSERT_TRUE(Table.SeekKey({ID}));
    ASSERT_EQ(Table.Edit({{rcPicture, Bytes}}), 0);
  }
  TQDBStream& OpenFirstPicture() {
    EXPECT_TRUE(Reader->SeekKey({std::int64_t{1}}));
    return *Reader->Cursor().InternalCreateBlobStream(false, false, rcPicture, bomRead, true);
  }
  // The stream read in pieces of Piece bytes, the last piece first, then from the start.
  static std::string ReadInPieces(TQDBStream& Stream, std::int32_t Piece) {
    const auto size = std::int32_t(Stream.Size());
    std::string bytes(std::size_t(size), '\0');
    const std::int32_t last = std::min(Piece, size);
    Stream.Seek(-last, plat::TSeekOrigin::soEnd);
    Stream.ReadBuffer(bytes.data() + size - last, last);
    Stream.SetPosition(0);
    for (std::int32_t at = 0; at < size - last; at += Piece)
      Stream.ReadBuffer(bytes.data() + at, std::min(Piece, size - last - at));
    // Nothing lies past the end.
    char beyond = 0;
    Stream.SetPosition(size);
    EXPECT_EQ(Stream.Read(&beyond, 1), 0);
    return bytes;
  }

  const std::string Old = PictureBytes(kPictureSize, 1);
  const std::string Small = PictureBytes(100, 2);
  std::unique_ptr<TQDBLocalSession> Mine;
  std::unique_ptr<TQDBLocalSession> Theirs;
  std::unique_ptr<CursorTable> Reader;
  std::unique_ptr<CursorTable> MyEditor;
  std::unique_ptr<CursorTable> TheirEditor;
};

TEST_F(LargeBlobStreamTest, AReadingStreamGivesTheValueAsItWasWhenItOpened) {
  const std::string same = PictureBytes(kPictureSize, 3);
  const std::string larger = PictureBytes(kPictureSize + 3 * 4096, 4);
  struct Case {
    const char* Name;
    std::function<void()> BeforeTheRead;
  };
  const Case cases[] = {
      {"nothing happens", [] {}},
      {"another session rewrites it in its own pages",
       [&] { SetPicture(*TheirEditor, 1, same); }},
      {"another session replaces it and its pages go to another value",
       [&] {
         SetPicture(*TheirEditor, 1, larger);
         SetPicture(*TheirEditor, 2, same);
       }},
      {"another session deletes the row and its pages go to another value",
       [&] {
         ASSERT_TRUE(TheirEditor->SeekKey({std::int64_t{1}}));
         ASSERT_EQ(TheirEditor->Delete(), 0);
         SetPicture(*TheirEditor, 2, same);
       }},
      {"another session rewrites it in a transaction it has not committed",
       [&] {
         Theirs->StartTransaction();
         SetPicture(*TheirEditor, 1, same);
       }},
      {"the session changes it in a transaction it has not committed",
       [&] {
         Mine->StartTransaction();
         SetPicture(*MyEditor, 1, same);
       }},
      {"the session rewrites it in a transaction and commits",
       [&] {
         Mine->StartTransaction();
         SetPicture(*MyEditor, 1, same);
         Mine->Commit(true);
       }},
      {"the session changes it in a transaction and rolls back",
       [&] {
         Mine->StartTransaction();
         SetPicture(*MyEditor, 1, same);
         Mine->Rollback();
       }},
  };
  int file = 0;
  for (const Case& c : cases) {
    for (const std::int32_t piece : {7, 1000, 4064, 4096, std::int32_t(kPictureSize)}) {
      SCOPED_TRACE(std::string(c.Name) + ", pieces of " + std::to_string(piece));
      Stop();
      Start(Dir.File("Case" + std::to_string(++file) + ".lrx"));
      TQDBStream& stream = OpenFirstPicture();
      ASSERT_EQ(stream.Size(), std::int64_t(kPictureSize));
      c.BeforeTheRead();
      EXPECT_EQ(ReadInPieces(stream, piece), Old);
      Reader->Cursor().InternalCloseBLOB(rcPicture);
      for (TQDBLocalSession* session : {Mine.get(), Theirs.get()})
        if (session->InTransaction) session->Rollback();
    }
  }
}

// Opened over the session's own change, the stream gives that change, also once the
// change is rolled back.
TEST_F(LargeBlobStreamTest, AStreamOpenedOverTheSessionsUncommittedChangeGivesThatChange) {
  const std::string changed = PictureBytes(kPictureSize, 5);
  Mine->StartTransaction();
  SetPicture(*MyEditor, 1, changed);
  TQDBStream& stream = OpenFirstPicture();
  Mine->Rollback();
  EXPECT_EQ(ReadInPieces(stream, 1000), changed);
  Reader->Cursor().InternalCloseBLOB(rcPicture);
  EXPECT_EQ(ReadInPieces(OpenFirstPicture(), 1000), Old);
}

}  // namespace
}  // namespace qdb::test
