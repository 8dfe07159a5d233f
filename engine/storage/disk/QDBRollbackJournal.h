#pragma once
// TQDBRollbackJournal: the file beside a database file ("<file>-journal") that makes a
// commit undoable after a crash or a power cut. Before a commit overwrites a byte of the
// file that held data, the journal holds the original of its range, synced; it holds
// also the file's size and the header's commit counter (State) before the commit. A
// commit cut off leaves mark 1 in the header with that State: whoever meets it next
// writes the originals back and cuts the file to its old size (PlayBack), which leaves
// the file as the last returned commit left it. A commit that returns advances State,
// which makes its journal stale: such a journal is never played.
//
// Stored form, little-endian: a 64-byte head, then the images. The head: "QDBJRNL2",
// a salt drawn per commit, State, the old size, the header's offset, the number of
// images, a reserved word, the bytes of the images, the CRC of the salt and every
// image, the CRC of the file's crypto header as stored (which ties the journal to its
// file: an encrypted file's is drawn at random), a reserved word and the CRC of the 60
// bytes before it. An image: offset (8), length (4), the bytes. Only a journal whose
// images reach exactly the end its head names, with that CRC, is ever played: one cut
// short, damaged or written in part is kept and never played in part. The head
// names new images only once they are synced, so a journal that grows inside a commit
// costs one more sync for each later batch; the first batch goes with its head in one
// write, as the file is untouched until it is synced. The file is overwritten from
// its start by every commit and keeps its name, so its folder is synced only when the
// name is new to this object; bytes behind the end the head names are an older
// commit's.
//
// Pages that were free before the commit are skipped: what they held was no data.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/disk/QDBCoveredRanges.h"
#include "engine/storage/disk/QDBJournalBufferAllocator.h"
#include "engine/storage/file/QDBDatabaseFile.h"
#include "engine/storage/file/QDBFileWriteGuard.h"
#include "platform/os/FileHandle.h"

namespace qdb {

class TQDBRollbackJournal final : public TQDBFileWriteGuard {
public:
  // An original: Length bytes that were at Offset in the file, kept in the content's
  // Stored bytes from At.
  struct TImage {
    std::int64_t Offset = 0;
    std::size_t At = 0;
    std::uint32_t Length = 0;
  };
  // What a journal holds: enough to put the file back as it was before the commit.
  // Every original is kept once, in the journal's stored form.
  struct TContent {
    std::int32_t State = 0;
    std::int64_t FileSize = 0;
    std::int64_t HeaderOffset = 0;
    // The CRC of the file's crypto header as stored when the commit began.
    std::uint32_t CryptoHeaderCRC = 0;
    std::vector<TImage> Images;
    using TStoredBytes = std::vector<std::uint8_t, TQDBJournalBufferAllocator<std::uint8_t>>;
    // Grown for each image before its bytes are read or copied into it: not zeroed.
    TStoredBytes Stored;

    const std::uint8_t* BytesOf(const TImage& Image) const { return Stored.data() + Image.At; }
    // The original of the header, nil when the journal holds none.
    const TImage* HeaderImage() const;
  };

  // Journals the commits of File, which must stay open while a commit runs.
  explicit TQDBRollbackJournal(TQDBDatabaseFile& File) : LFile(File) {}

  static std::string NameFor(const std::string& DatabaseFileName);
  enum class TFound { None, Unusable, Whole };
  // The journal beside the database file: None when there is none, Unusable for one
  // that cannot be read, of another format, or not whole (its head damaged, its
  // images short of the end the head names or failing its CRC).
  static TFound Read(const std::string& DatabaseFileName, TContent& Content);
  // Writes the originals back and cuts File to its old size, syncs, and only then
  // writes the header's original, which takes away mark 1, and syncs again: a
  // play-back cut off at any point leaves the file marked, to be played again.
  static void PlayBack(TQDBDatabaseFile& File, const TContent& Content);
  // Removes the journal; a failure leaves a stale one, which is never played.
  static void Remove(const std::string& DatabaseFileName);

  // Starts the journal of one commit of a file whose header at HeaderOffset carries
  // State and whose stored crypto header has CryptoHeaderCRC; the file's size is taken
  // now. 30617 when the journal cannot be opened.
  void Begin(std::int32_t State, std::int64_t HeaderOffset, std::uint32_t CryptoHeaderCRC);
  bool Active() const { return FHandle.IsOpen(); }
  // The commit will keep the originals of about Count pages of PageSize bytes: a buffer
  // too small for them grows at once to the power of two it would reach step by step,
  // so that the stored bytes are not copied at each step; one large enough stays, with
  // its memory in place.
  void ExpectPages(std::int64_t Count, std::int32_t PageSize);
  // The range needs no original: it held no data before the commit.
  void Skip(std::int64_t Offset, std::int64_t Count);
  // Reads the originals of the range from the file, past what is kept or skipped and
  // below the old size.
  void Keep(std::int64_t Offset, std::int64_t Count);
  // The same, with the range's bytes as the file holds them now given by Original (its
  // Count bytes from Offset): a caller that reads many ranges in one read calls it only
  // when some of the range needs its original.
  void Keep(std::int64_t Offset, std::int64_t Count, const std::function<const std::uint8_t*()>& Original);
  // Writes the originals kept since the last call and syncs the journal; nothing when
  // there are none. 30617 when the journal cannot be written or synced.
  void Sync();
  // The commit's originals, as the journal holds them once synced.
  const TContent& Content() const { return FContent; }
  // Ends the commit's journal; the file stays for the next commit.
  void End();

  void BeforeWrite(std::int64_t Position, std::int64_t Count) override;
  void BeforeResize(std::int64_t NewSize) override;

private:
  // Adds the image of [Start, End) to the stored bytes, its bytes filled by Fill.
  template <class Fill>
  void AppendImage(std::int64_t Start, std::int64_t End, Fill fill);
  [[noreturn]] void RaiseJournalError(const char* Operation, int ErrorCode, const std::string& Message) const;
  // Puts the count, length and CRC of the images kept so far into the head.
  void SealHead();
  void WriteSynced(const std::uint8_t* Bytes, std::int64_t Count, std::int64_t Offset);

  TQDBDatabaseFile& LFile;
  plat::TFileHandle FHandle;
  std::string FName;
  // The name synced into its folder by this object.
  bool FNameDurable = false;
  std::uint32_t FSalt = 0;
  // The CRC of the salt and the images kept so far.
  std::uint32_t FImagesCRC = 0;
  // Its stored bytes are the journal file's from its start: those before FWritten are
  // written, the others wait for the next Sync. Their buffer is kept for the next
  // commit unless it grew large.
  TContent FContent;
  // The ranges kept or skipped.
  TQDBCoveredRanges FCovered;
  std::int64_t FWritten = 0;
};

}  // namespace qdb
