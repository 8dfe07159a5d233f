/*
 * Copies the bytes a commit is about to overwrite in a database file into a journal beside it, and
 * undoes a commit from such a journal. Begin lays out the head in FContent.Stored, Keep and Skip
 * mark ranges in FCovered so that each byte is taken once, and Sync writes what was added since
 * FWritten. BeforeWrite and BeforeResize join Keep and Sync, so the originals are on the disk when
 * they return. Read and PlayBack are static and work on a TContent of their own, with no commit
 * under way.
 */
#include "engine/storage/disk/QDBRollbackJournal.h"

#include <fcntl.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/foundation/memory/QDBSystemError.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/streams/QDBCRC32.h"
#include "platform/os/FileSystemCalls.h"
#include "platform/os/FolderSync.h"
#include "platform/os/OSError.h"
#include "platform/os/Random.h"

namespace qdb {

namespace {

constexpr char kMagic[8] = {'Q', 'D', 'B', 'J', 'R', 'N', 'L', '2'};
// The head's fields.
constexpr std::size_t kHeadSize = 64;
// Begin zeroes the whole head first, so the two gaps between the fields, bytes 36 to 39 and 56 to
// 59, are stored as zero and still count in the head's CRC.
constexpr std::size_t kSaltAt = 8;
constexpr std::size_t kStateAt = 12;
constexpr std::size_t kFileSizeAt = 16;
constexpr std::size_t kHeaderOffsetAt = 24;
constexpr std::size_t kImageCountAt = 32;
constexpr std::size_t kImagesLengthAt = 40;
constexpr std::size_t kImagesCRCAt = 48;
constexpr std::size_t kCryptoHeaderCRCAt = 52;
constexpr std::size_t kHeadCRCAt = 60;
constexpr std::size_t kImageHeadSize = 12;
// No page or header record comes near it: a length above it is damage.
constexpr std::uint32_t kMaxImageLength = 1u << 30;
// A commit's stored bytes up to this size keep their buffer for the next commit.
constexpr std::size_t kMaxKeptBuffer = std::size_t(16) << 20;

// The start value for the CRC of the images. A new salt for each commit keeps images left in the
// file by an older one from matching the new head. The salt goes through its little-endian bytes,
// so the result is the same on every machine.
std::uint32_t SaltCRC(std::uint32_t Salt) {
  std::uint8_t salt[4];
  PutLittleEndian(salt, Salt);
  return CalcCRC32(0, salt, sizeof salt);
}

// The images of Stored, which must fill it exactly; False when they do not.
bool ParseImages(const TQDBRollbackJournal::TContent::TStoredBytes& Stored, std::size_t From,
                 std::uint32_t Count, std::vector<TQDBRollbackJournal::TImage>& Images) {
  std::size_t at = From;
  for (std::uint32_t i = 0; i < Count; ++i) {
    // The unsigned subtraction cannot wrap: at never passes the size, because the check below
    // admits an image only when its bytes end inside Stored.
    if (Stored.size() - at < kImageHeadSize) return false;
    TQDBRollbackJournal::TImage image;
    image.Offset = GetLittleEndian<std::int64_t>(Stored.data() + at);
    image.Length = GetLittleEndian<std::uint32_t>(Stored.data() + at + 8);
    image.At = at + kImageHeadSize;
    if (image.Offset < 0 || image.Length == 0 || image.Length > kMaxImageLength ||
        Stored.size() - image.At < image.Length)
      return false;
    at = image.At + image.Length;
    Images.push_back(image);
  }
  // One image of 100 bytes must fill 112 bytes exactly; with 113 stored, the odd byte makes the
  // whole journal unusable.
  return at == Stored.size();
}

// A read that succeeds but stops short at the end of the file counts as a failure.
bool ReadAll(plat::TFileHandle& Handle, void* Buffer, std::int64_t Count, std::int64_t Offset) {
  std::int64_t done = 0;
  return Handle.ReadAt(Buffer, Count, Offset, done).Ok() && done == Count;
}

}  // namespace

std::string TQDBRollbackJournal::NameFor(const std::string& DatabaseFileName) { return DatabaseFileName + "-journal"; }

TQDBRollbackJournal::TFound TQDBRollbackJournal::Read(const std::string& DatabaseFileName, TContent& Content) {
  plat::TFileHandle handle;
  const plat::TSysResult opened =
      handle.Open(NameFor(DatabaseFileName), plat::TFileAccess::Read, plat::TFileCreation::OpenExisting);
  // Only a missing name means that there is no journal. One that exists but cannot be opened, for
  // lack of rights for instance, is reported as Unusable, so the caller can tell the two apart.
  if (!opened.Ok()) return opened.ErrorCode() == ENOENT ? TFound::None : TFound::Unusable;
  std::uint8_t head[kHeadSize];
  if (!ReadAll(handle, head, kHeadSize, 0) || std::memcmp(head, kMagic, sizeof kMagic) != 0 ||
      CalcCRC32(0, head, kHeadCRCAt) != GetLittleEndian<std::uint32_t>(head + kHeadCRCAt))
    return TFound::Unusable;
  const std::int64_t length = GetLittleEndian<std::int64_t>(head + kImagesLengthAt);
  const std::uint32_t count = GetLittleEndian<std::uint32_t>(head + kImageCountAt);
  std::int64_t journalSize = 0;
  // Checked before the buffer is sized, so a length larger than the file never reaches resize.
  // Each image needs at least its 12-byte head: a count of 3 with a length under 36 is refused. A
  // file longer than the head names passes, since an older commit may have left a longer tail.
  if (!handle.GetSize(journalSize).Ok() || length < 0 || length > journalSize - std::int64_t(kHeadSize) ||
      std::uint64_t(count) * kImageHeadSize > std::uint64_t(length))
    return TFound::Unusable;
  // From here on a failure leaves Content filled in part; its fields count only when Whole is
  // returned.
  Content = TContent();
  Content.State = GetLittleEndian<std::int32_t>(head + kStateAt);
  Content.FileSize = GetLittleEndian<std::int64_t>(head + kFileSizeAt);
  Content.HeaderOffset = GetLittleEndian<std::int64_t>(head + kHeaderOffsetAt);
  Content.CryptoHeaderCRC = GetLittleEndian<std::uint32_t>(head + kCryptoHeaderCRCAt);
  Content.Stored.resize(std::size_t(length));
  const std::uint32_t salt = GetLittleEndian<std::uint32_t>(head + kSaltAt);
  // Stored begins here with the first image, without the head, so ParseImages starts at 0. In a
  // running commit Stored includes the 64 bytes of the head. TImage::At counts from the start of
  // Stored either way, so BytesOf serves both.
  if (!ReadAll(handle, Content.Stored.data(), length, std::int64_t(kHeadSize)) ||
      CalcCRC32(SaltCRC(salt), Content.Stored.data(), std::int32_t(length)) !=
          GetLittleEndian<std::uint32_t>(head + kImagesCRCAt) ||
      !ParseImages(Content.Stored, 0, count, Content.Images))
    return TFound::Unusable;
  return TFound::Whole;
}

const TQDBRollbackJournal::TImage* TQDBRollbackJournal::TContent::HeaderImage() const {
  // An image counts as the header's only when it starts exactly at HeaderOffset.
  for (const TImage& image : Images)
    if (image.Offset == HeaderOffset) return &image;
  return nullptr;
}

// Every step writes fixed bytes to fixed places or sets a fixed size, so playing the same journal
// twice gives the same file.
void TQDBRollbackJournal::PlayBack(TQDBDatabaseFile& File, const TContent& Content) {
  const TImage* header = Content.HeaderImage();
  for (const TImage& image : Content.Images)
    if (&image != header) File.WriteBuffer(Content.BytesOf(image), image.Length, image.Offset, 10469);
  // The size is set after the writes: they lie below the old size and may lengthen a file the
  // commit had cut, while a file it had lengthened loses its new tail here.
  File.SetSize(Content.FileSize);
  File.FlushFileBuffers();
  if (header == nullptr) return;
  File.WriteBuffer(Content.BytesOf(*header), header->Length, header->Offset, 10462);
  File.FlushFileBuffers();
}

void TQDBRollbackJournal::Remove(const std::string& DatabaseFileName) {
  plat::FileSystemCalls().Unlink(NameFor(DatabaseFileName).c_str());
}

void TQDBRollbackJournal::RaiseJournalError(const char* Operation, int ErrorCode, const std::string& Message) const {
  throw EQDBSystemError(ErrorCode, OwnErrorCode::JournalFailed,
                        "Cannot %s the rollback journal '%s'. ErrorCode:%d. ErrorMessage: %s",
                        {std::string(Operation), FName, ErrorCode, Message});
}

void TQDBRollbackJournal::Begin(std::int32_t State, std::int64_t HeaderOffset, std::uint32_t CryptoHeaderCRC) {
  FName = NameFor(LFile.FileName());
  plat::TFileSystemCalls& calls = plat::FileSystemCalls();
  bool created = true;
  // O_EXCL tells a name made now from one already there. An existing journal is opened without
  // being truncated, so its old contents stay until the first Sync writes over them.
  int descriptor = calls.Open(FName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (descriptor < 0 && errno == EEXIST) {
    created = false;
    descriptor = calls.Open(FName.c_str(), O_RDWR | O_CLOEXEC, 0);
  }
  if (descriptor < 0) {
    // Copied at once, as a later call may change errno.
    const int error = errno;
    RaiseJournalError("open", error, plat::SysErrorMessage(error));
  }
  FHandle = plat::TFileHandle(descriptor);
  // The flag starts as false, so a journal found on the first Begin has its folder synced too; a
  // file made anew, after Remove for instance, needs that again.
  if (created) FNameDurable = false;
  FContent.State = State;
  FContent.HeaderOffset = HeaderOffset;
  FContent.CryptoHeaderCRC = CryptoHeaderCRC;
  // This size bounds every Keep of the commit: bytes added behind it have no original.
  FContent.FileSize = LFile.Size();
  FContent.Images.clear();
  FCovered.Clear();
  FWritten = 0;
  plat::RandomBytes(&FSalt, sizeof FSalt);
  FImagesCRC = SaltCRC(FSalt);
  auto& stored = FContent.Stored;
  // Room for the head comes first, so a position in Stored is also the position in the journal
  // file. The image count, length and both CRCs stay zero until SealHead; assign reuses the buffer
  // kept by End.
  stored.assign(kHeadSize, 0);
  std::memcpy(stored.data(), kMagic, sizeof kMagic);
  PutLittleEndian(stored.data() + kSaltAt, FSalt);
  PutLittleEndian(stored.data() + kStateAt, State);
  PutLittleEndian(stored.data() + kFileSizeAt, FContent.FileSize);
  PutLittleEndian(stored.data() + kHeaderOffsetAt, HeaderOffset);
  PutLittleEndian(stored.data() + kCryptoHeaderCRCAt, CryptoHeaderCRC);
}

void TQDBRollbackJournal::SealHead() {
  std::uint8_t* head = FContent.Stored.data();
  PutLittleEndian(head + kImageCountAt, std::uint32_t(FContent.Images.size()));
  PutLittleEndian(head + kImagesLengthAt, std::int64_t(FContent.Stored.size() - kHeadSize));
  PutLittleEndian(head + kImagesCRCAt, FImagesCRC);
  // Comes last, since it covers the three fields set above.
  PutLittleEndian(head + kHeadCRCAt, CalcCRC32(0, head, kHeadCRCAt));
}

void TQDBRollbackJournal::End() {
  // What the journal holds was synced, or the commit failed: a failed close loses nothing.
  (void)FHandle.Close();
  FContent.Images.clear();
  FContent.Stored.clear();
  // clear keeps the capacity: a buffer of 16 MB stays for the next commit, one of 32 MB is given
  // up.
  if (FContent.Stored.capacity() > kMaxKeptBuffer) FContent.Stored.shrink_to_fit();
  FCovered.Clear();
}

void TQDBRollbackJournal::ExpectPages(std::int64_t Count, std::int32_t PageSize) {
  auto& stored = FContent.Stored;
  if (Count <= 0) return;
  // With only the head stored, 1000 pages of 4096 bytes need 64 + 1000 * 4108 = 4108064 bytes, and
  // the buffer grows to 4194304.
  const std::size_t needed = stored.size() + std::size_t(Count) * (kImageHeadSize + std::size_t(PageSize));
  if (needed > stored.capacity()) stored.reserve(std::bit_ceil(needed));
}

// The parts Cover returns are dropped: marking the range is enough to make a later Keep pass over
// it.
void TQDBRollbackJournal::Skip(std::int64_t Offset, std::int64_t Count) { FCovered.Cover(Offset, Offset + Count); }

void TQDBRollbackJournal::Keep(std::int64_t Offset, std::int64_t Count) {
  // Cover returns the parts not marked before. After Skip(4096, 4096), Keep(0, 12288) in a larger
  // file adds two images, 0 to 4096 and 8192 to 12288.
  for (const auto& [start, end] : FCovered.Cover(Offset, std::min(Offset + Count, FContent.FileSize)))
    // A structured binding is captured through a name of its own, which every
    // compiler of C++20 takes.
    AppendImage(start, end, [&, from = start, to = end](std::uint8_t* Bytes) {
      LFile.ReadBuffer(Bytes, to - from, from, 10468);
    });
}

void TQDBRollbackJournal::Keep(std::int64_t Offset, std::int64_t Count,
                               const std::function<const std::uint8_t*()>& Original) {
  for (const auto& [start, end] : FCovered.Cover(Offset, std::min(Offset + Count, FContent.FileSize)))
    AppendImage(start, end, [&, from = start, to = end](std::uint8_t* Bytes) {
      // Original runs once for each part still uncovered, and not at all when there is none. Its
      // bytes start at Offset: for Offset 8192, a part from 12288 is copied from byte 4096 on.
      std::memcpy(Bytes, Original() + (from - Offset), std::size_t(to - from));
    });
}

template <class Fill>
void TQDBRollbackJournal::AppendImage(std::int64_t Start, std::int64_t End, Fill fill) {
  auto& stored = FContent.Stored;
  TImage image;
  image.Offset = Start;
  image.Length = std::uint32_t(End - Start);
  const std::size_t headAt = stored.size();
  image.At = headAt + kImageHeadSize;
  // This may move the buffer, so pointers into Stored are taken only afterwards.
  stored.resize(image.At + image.Length);
  try {
    fill(stored.data() + image.At);
  } catch (...) {
    // Images and FImagesCRC are untouched so far; cutting the buffer back keeps all three in step.
    stored.resize(headAt);
    throw;
  }
  std::uint8_t* head = stored.data() + headAt;
  PutLittleEndian(head, image.Offset);
  PutLittleEndian(head + 8, image.Length);
  // Carried on from image to image in stored order, this equals the single pass Read makes over
  // all of them.
  FImagesCRC = CalcCRC32(FImagesCRC, head, std::int32_t(kImageHeadSize + image.Length));
  FContent.Images.push_back(image);
}

// The first batch goes with its head: until it is synced, the commit has changed
// nothing in the file. A later batch is synced before the head names it, so that a
// head on the disk never names images that are not.
void TQDBRollbackJournal::Sync() {
  const auto& stored = FContent.Stored;
  // After Begin, FWritten is 0 and Stored holds 64 bytes, so the first call writes the head even
  // when no image was kept.
  if (std::int64_t(stored.size()) == FWritten) return;
  SealHead();
  if (FWritten == 0) {
    WriteSynced(stored.data(), std::int64_t(stored.size()), 0);
  } else {
    // With pages of 4096 bytes, a first batch of one page ends at 4172; a second page is written
    // as 4108 bytes from there and synced, then the 64 bytes of the head follow.
    WriteSynced(stored.data() + FWritten, std::int64_t(stored.size()) - FWritten, FWritten);
    WriteSynced(stored.data(), std::int64_t(kHeadSize), 0);
  }
  // Done before Sync returns, and so before the database file changes: a power cut could otherwise
  // lose the journal's name while the overwritten pages stay.
  if (!FNameDurable) {
    const plat::TSysResult result = plat::SyncFolderOf(FName);
    if (!result.Ok()) RaiseJournalError("sync the folder of", result.ErrorCode(), result.ErrorMessage());
    FNameDurable = true;
  }
  // Moved on only when everything above succeeded: after an error the same batch still counts as
  // unwritten.
  FWritten = std::int64_t(stored.size());
}

void TQDBRollbackJournal::WriteSynced(const std::uint8_t* Bytes, std::int64_t Count, std::int64_t Offset) {
  std::int64_t done = 0;
  plat::TSysResult result = FHandle.WriteAt(Bytes, Count, Offset, done);
  if (!result.Ok()) RaiseJournalError("write", result.ErrorCode(), result.ErrorMessage());
  result = FHandle.Flush();
  if (!result.Ok()) RaiseJournalError("sync", result.ErrorCode(), result.ErrorMessage());
}

void TQDBRollbackJournal::BeforeWrite(std::int64_t Position, std::int64_t Count) {
  // Keep reads the originals from the database file itself, so this must run before the new bytes
  // are written there.
  Keep(Position, Count);
  Sync();
}

void TQDBRollbackJournal::BeforeResize(std::int64_t NewSize) {
  // Cutting a file of 40960 bytes to 32768 keeps the 8192 bytes from 32768 on.
  Keep(NewSize, FContent.FileSize - NewSize);
  Sync();
}

}  // namespace qdb
