/*
 * Builds a database file whose commit was cut off, then tries journals against it and sorts what
 * the opener does with each. The constructor keeps the marked file and its journal as byte
 * strings, and Run writes the file back from them before each open, so one trial does not depend
 * on the last. A journal still on disk after the open counts as kept; one that is gone counts as
 * played, and CheckPlayed finishes that path. The free functions take a journal's bytes apart or
 * make its checksums agree again.
 */
#include "tests/engine/storage/disk/JournalFuzzTarget.h"

#include <filesystem>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/streams/QDBCRC32.h"
#include "tests/engine/storage/disk/DiskFileHelpers.h"

namespace qdb::test {

// The order matters: the head's CRC covers its first 60 bytes, which include the images' length at
// 40 and their CRC at 48, so it is computed last. The images' CRC starts from the four salt bytes
// at 8, so changing the salt changes it too. A journal of exactly 64 bytes gets length 0 and the
// CRC of the salt alone.
std::string ResealedJournal(std::string Journal) {
  if (Journal.size() < kJournalHeadSize) return Journal;
  auto* bytes = reinterpret_cast<std::uint8_t*>(Journal.data());
  std::uint32_t crc = CalcCRC32(0, bytes + 8, 4);  // the salt
  crc = CalcCRC32(crc, bytes + kJournalHeadSize, std::int32_t(Journal.size() - kJournalHeadSize));
  PutLittleEndian(bytes + kJournalImagesLengthAt, std::int64_t(Journal.size() - kJournalHeadSize));
  PutLittleEndian(bytes + kJournalImagesCRCAt, crc);
  PutLittleEndian(bytes + kJournalHeadCRCAt, CalcCRC32(0, bytes, kJournalHeadCRCAt));
  return Journal;
}

// Each image is an 8-byte file offset, a 4-byte data length and the data. The value stored is
// where the data starts, past the image's head: a first image of 4096 bytes gives 76, and the next
// head is read at 4172. If two images restore the same offset, the later one wins. A length
// running past the end still gets its entry, then ends the walk.
std::map<std::int64_t, std::size_t> JournalImages(const std::string& Journal) {
  std::map<std::int64_t, std::size_t> images;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(Journal.data());
  for (std::size_t at = kJournalHeadSize; at + kJournalImageHeadSize <= Journal.size();) {
    images[GetLittleEndian<std::int64_t>(bytes + at)] = at + kJournalImageHeadSize;
    at += kJournalImageHeadSize + GetLittleEndian<std::uint32_t>(bytes + at + 8);
  }
  return images;
}

std::int32_t LeaveCommitCutOff(TQDBDiskPageManager& Manager, const std::string& Path, const std::string& Password,
                               const std::vector<std::int32_t>& Pages) {
  // Pages must hold at least five entries, as they are indexed without a check.
  OpenDisk(Manager, Path, Password);
  ChangePages(Manager, {Pages[0], Pages[1], Pages[2], Pages[3], Pages[4]}, 'b');
  std::int32_t code = 0;
  {
    FileFaults faults;
    for (int i = 0; i < 4; ++i) faults.Limit(FileFaults::Call::PWrite, std::size_t(1) << 30);  // journal, mark 1, 2 pages
    for (int i = 0; i < 100; ++i) faults.Fail(FileFaults::Call::PWrite, EIO);
    try {
      Manager.ApplyChanges(0);
    } catch (const EQDBException& Failure) {
      code = Failure.NativeError;
    }
  }
  // The faults went out of scope with the block above, before the changes are dropped and the file
  // is closed.
  Manager.CancelChanges(0);
  Manager.CloseDatabase();
  return code;
}

JournalFuzzTarget::JournalFuzzTarget(const std::string& Folder, const std::string& Password)
    : FPath(Folder + "/book.qdb"), FJournalPath(FPath + "-journal"), FPassword(Password) {
  TQDBDiskPageManager manager;
  manager.CreateAndOpenDatabase(FPath, TQDBPassword{Password, craRijndael_128}, kPageSize, 8);
  FPages = CommitNewPages(manager, 10, 'a');
  manager.CloseDatabase();
  LeaveCommitCutOff(manager, FPath, Password, FPages);
  FHotFile = FileBytes(FPath);
  FHotJournal = FileBytes(FJournalPath);
  // The cut-off commit's error code is not looked at; the stored mark and a non-empty journal are
  // what prove the setup worked.
  if (StoredHeader(FPath).WriteChangesState != kWriteChangesInProgress || FHotJournal.empty())
    throw EQDBException(99001, "The commit left no marked file with its journal");
}

JournalFuzzTarget::TResult JournalFuzzTarget::Run(const std::string& Journal) {
  WriteFileBytes(FPath, FHotFile);
  WriteFileBytes(FJournalPath, Journal);
  TQDBDiskPageManager opener;
  bool repairNeeded = true;
  try {
    repairNeeded = OpenDisk(opener, FPath, FPassword);
  } catch (const std::exception& Failure) {
    return Fault(std::string("the open raised: ") + Failure.what());
  }
  if (std::filesystem::exists(FJournalPath)) {
    // Closed first, so that the comparisons below see the files as the opener finally leaves them.
    opener.CloseDatabase();
    if (!repairNeeded) return Fault("a kept journal without the repair question");
    if (FileBytes(FPath) != FHotFile) return Fault("a kept journal, and the file changed");
    if (FileBytes(FJournalPath) != Journal) return Fault("a kept journal changed");
    return {TOutcome::Kept, ""};
  }
  // A header put back with mark 1 is that of a commit made on a file marked before:
  // the repair question is the answer.
  if (repairNeeded) return {TOutcome::Played, ""};
  try {
    // The tenth page is not among the five the cut-off commit changed. The number comes from this
    // target's own file, so a file given to UseMarkedFile must have the same page there.
    ChangePages(opener, {FPages[9]}, 'z');
    opener.ApplyChanges(0);
    opener.CloseDatabase();
  } catch (const std::exception& Failure) {
    return Fault(std::string("the played file does not commit: ") + Failure.what());
  }
  return CheckPlayed();
}

// The file a played journal left, with one page committed since, opens clean with it.
JournalFuzzTarget::TResult JournalFuzzTarget::CheckPlayed() {
  // A fresh manager has to read the page from the file, not from the memory of the one that
  // committed it.
  TQDBDiskPageManager reopened;
  try {
    if (OpenDisk(reopened, FPath, FPassword)) return Fault("the played file asks for a repair after a commit");
    if (FirstDataByte(reopened, FPages[9]) != 'z') return Fault("the played file lost its commit");
  } catch (const std::exception& Failure) {
    return Fault(std::string("the played file does not reopen: ") + Failure.what());
  }
  return {TOutcome::Played, ""};
}

std::string JournalFuzzTarget::JournalOfFuzzInput(const std::uint8_t* Data, std::size_t Size, bool& Encrypted) {
  // Without this return, Data[0] would be read from an empty input and Size - 1 would wrap round.
  if (Size == 0) {
    Encrypted = false;
    return "";
  }
  // A first byte of 3 picks the encrypted target and reseals the journal; 2 picks it and leaves
  // the bytes as they came. The higher bits are ignored.
  Encrypted = (Data[0] & 2) != 0;
  std::string journal(reinterpret_cast<const char*>(Data + 1), Size - 1);
  return (Data[0] & 1) != 0 ? ResealedJournal(std::move(journal)) : journal;
}

}  // namespace qdb::test
