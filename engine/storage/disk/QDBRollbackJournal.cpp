#include "engine/storage/disk/QDBRollbackJournal.h"

#include <fcntl.h>

#include <algorithm>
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

constexpr char kMagic[8] = {'Q', 'D', 'B', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kHeadSize = 40;
constexpr std::size_t kHeadCRCOffset = 36;
constexpr std::size_t kImageHeadSize = 16;
// No page or header record comes near it: a length above it is damage.
constexpr std::uint32_t kMaxImageLength = 1u << 30;
// A commit's stored bytes up to this size keep their buffer for the next commit.
constexpr std::size_t kMaxKeptBuffer = std::size_t(16) << 20;

std::uint32_t ImageCRC(std::uint32_t Salt, const std::uint8_t* Head, const std::uint8_t* Bytes, std::uint32_t Length) {
  std::uint8_t salt[4];
  PutLittleEndian(salt, Salt);
  std::uint32_t crc = CalcCRC32(0, salt, sizeof salt);
  crc = CalcCRC32(crc, Head, 12);
  return CalcCRC32(crc, Bytes, std::int32_t(Length));
}

bool ReadAll(plat::TFileHandle& Handle, void* Buffer, std::int64_t Count, std::int64_t Offset) {
  std::int64_t done = 0;
  return Handle.ReadAt(Buffer, Count, Offset, done).Ok() && done == Count;
}

}  // namespace

std::string TQDBRollbackJournal::NameFor(const std::string& DatabaseFileName) { return DatabaseFileName + "-journal"; }

bool TQDBRollbackJournal::Read(const std::string& DatabaseFileName, TContent& Content) {
  plat::TFileHandle handle;
  if (!handle.Open(NameFor(DatabaseFileName), plat::TFileAccess::Read, plat::TFileCreation::OpenExisting).Ok())
    return false;
  std::uint8_t head[kHeadSize];
  if (!ReadAll(handle, head, kHeadSize, 0) || std::memcmp(head, kMagic, sizeof kMagic) != 0 ||
      CalcCRC32(0, head, kHeadCRCOffset) != GetLittleEndian<std::uint32_t>(head + kHeadCRCOffset))
    return false;
  const std::uint32_t salt = GetLittleEndian<std::uint32_t>(head + 8);
  Content = TContent();
  Content.State = GetLittleEndian<std::int32_t>(head + 12);
  Content.FileSize = GetLittleEndian<std::int64_t>(head + 16);
  Content.HeaderOffset = GetLittleEndian<std::int64_t>(head + 24);
  std::int64_t at = kHeadSize;
  for (;;) {
    std::uint8_t imageHead[kImageHeadSize];
    if (!ReadAll(handle, imageHead, kImageHeadSize, at)) break;
    TImage image;
    image.Offset = GetLittleEndian<std::int64_t>(imageHead);
    image.Length = GetLittleEndian<std::uint32_t>(imageHead + 8);
    if (image.Offset < 0 || image.Length == 0 || image.Length > kMaxImageLength) break;
    image.At = Content.Stored.size();
    Content.Stored.resize(image.At + image.Length);
    std::uint8_t* bytes = Content.Stored.data() + image.At;
    if (!ReadAll(handle, bytes, image.Length, at + std::int64_t(kImageHeadSize)) ||
        ImageCRC(salt, imageHead, bytes, image.Length) != GetLittleEndian<std::uint32_t>(imageHead + 12)) {
      Content.Stored.resize(image.At);
      break;
    }
    at += std::int64_t(kImageHeadSize) + image.Length;
    Content.Images.push_back(image);
  }
  return true;
}

void TQDBRollbackJournal::PlayBack(TQDBDatabaseFile& File, const TContent& Content) {
  for (const TImage& image : Content.Images)
    File.WriteBuffer(Content.BytesOf(image), image.Length, image.Offset, 10469);
  File.SetSize(Content.FileSize);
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

void TQDBRollbackJournal::Begin(std::int32_t State, std::int64_t HeaderOffset) {
  FName = NameFor(LFile.FileName());
  plat::TFileSystemCalls& calls = plat::FileSystemCalls();
  bool created = true;
  int descriptor = calls.Open(FName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (descriptor < 0 && errno == EEXIST) {
    created = false;
    descriptor = calls.Open(FName.c_str(), O_RDWR | O_CLOEXEC, 0);
  }
  if (descriptor < 0) {
    const int error = errno;
    RaiseJournalError("open", error, plat::SysErrorMessage(error));
  }
  FHandle = plat::TFileHandle(descriptor);
  if (created) FNameDurable = false;
  FContent.State = State;
  FContent.HeaderOffset = HeaderOffset;
  FContent.FileSize = LFile.Size();
  FContent.Images.clear();
  FCovered.Clear();
  FWritten = 0;
  plat::RandomBytes(&FSalt, sizeof FSalt);
  auto& stored = FContent.Stored;
  stored.assign(kHeadSize, 0);
  std::memcpy(stored.data(), kMagic, sizeof kMagic);
  PutLittleEndian(stored.data() + 8, FSalt);
  PutLittleEndian(stored.data() + 12, State);
  PutLittleEndian(stored.data() + 16, FContent.FileSize);
  PutLittleEndian(stored.data() + 24, HeaderOffset);
  PutLittleEndian(stored.data() + kHeadCRCOffset, CalcCRC32(0, stored.data(), kHeadCRCOffset));
}

void TQDBRollbackJournal::End() {
  // What the journal holds was synced, or the commit failed: a failed close loses nothing.
  (void)FHandle.Close();
  FContent.Images.clear();
  FContent.Stored.clear();
  if (FContent.Stored.capacity() > kMaxKeptBuffer) FContent.Stored.shrink_to_fit();
  FCovered.Clear();
}

void TQDBRollbackJournal::Skip(std::int64_t Offset, std::int64_t Count) { FCovered.Cover(Offset, Offset + Count); }

void TQDBRollbackJournal::Keep(std::int64_t Offset, std::int64_t Count) {
  for (const auto& [start, end] : FCovered.Cover(Offset, std::min(Offset + Count, FContent.FileSize)))
    AppendImage(start, end, [&](std::uint8_t* Bytes) { LFile.ReadBuffer(Bytes, end - start, start, 10468); });
}

void TQDBRollbackJournal::Keep(std::int64_t Offset, std::int64_t Count,
                               const std::function<const std::uint8_t*()>& Original) {
  for (const auto& [start, end] : FCovered.Cover(Offset, std::min(Offset + Count, FContent.FileSize)))
    AppendImage(start, end, [&](std::uint8_t* Bytes) {
      std::memcpy(Bytes, Original() + (start - Offset), std::size_t(end - start));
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
  stored.resize(image.At + image.Length);
  try {
    fill(stored.data() + image.At);
  } catch (...) {
    stored.resize(headAt);
    throw;
  }
  std::uint8_t* head = stored.data() + headAt;
  PutLittleEndian(head, image.Offset);
  PutLittleEndian(head + 8, image.Length);
  PutLittleEndian(head + 12, ImageCRC(FSalt, head, stored.data() + image.At, image.Length));
  FContent.Images.push_back(image);
}

void TQDBRollbackJournal::Sync() {
  const auto& stored = FContent.Stored;
  if (std::int64_t(stored.size()) == FWritten) return;
  std::int64_t done = 0;
  plat::TSysResult result =
      FHandle.WriteAt(stored.data() + FWritten, std::int64_t(stored.size()) - FWritten, FWritten, done);
  if (!result.Ok()) RaiseJournalError("write", result.ErrorCode(), result.ErrorMessage());
  result = FHandle.Flush();
  if (!result.Ok()) RaiseJournalError("sync", result.ErrorCode(), result.ErrorMessage());
  if (!FNameDurable) {
    result = plat::SyncFolderOf(FName);
    if (!result.Ok()) RaiseJournalError("sync the folder of", result.ErrorCode(), result.ErrorMessage());
    FNameDurable = true;
  }
  FWritten += done;
}

void TQDBRollbackJournal::BeforeWrite(std::int64_t Position, std::int64_t Count) {
  Keep(Position, Count);
  Sync();
}

void TQDBRollbackJournal::BeforeResize(std::int64_t NewSize) {
  Keep(NewSize, FContent.FileSize - NewSize);
  Sync();
}

}  // namespace qdb
