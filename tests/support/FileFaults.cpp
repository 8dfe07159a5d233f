/*
 * Places a queue of scripted faults for each kind of call in front of another table of file system
 * calls. Each override first asks Take, which counts the call and uses up the oldest waiting
 * fault, then either returns -1 with errno set or goes on to FPrevious. The mutex covers only the
 * queues and counters, not the forwarded call.
 */
#include "tests/support/FileFaults.h"

#include <cerrno>
#include <numeric>

namespace qdb::test {

// Failed calls are counted too, and one call uses up at most one fault.
bool FileFaults::Take(Call call, std::size_t& Count) {
  std::lock_guard<std::mutex> guard(FGuard);
  std::deque<Fault>& faults = FFaults[int(call)];
  ++FCalls[int(call)];
  if (faults.empty()) return false;
  const Fault fault = faults.front();
  faults.pop_front();
  if (fault.Error != 0) {
    errno = fault.Error;
    return true;
  }
  // With a limit of 100, a request for 4096 bytes goes on as 100, while one for 50 is unchanged.
  // The largest size_t, which FailFrom queues, therefore lets a call through whole.
  if (Count > fault.MaxBytes) Count = fault.MaxBytes;
  return false;
}

// For kinds without a byte count: a waiting limit is used up but changes nothing.
bool FileFaults::Take(Call call) {
  std::size_t unused = 0;
  return Take(call, unused);
}

int FileFaults::Open(const char* Path, int Flags, mode_t Mode) {
  return Take(Call::Open) ? -1 : FPrevious->Open(Path, Flags, Mode);
}
int FileFaults::Close(int Descriptor) {
  // A failed close still releases the descriptor, as Linux does.
  const bool fail = Take(Call::Close);
  // The real close may overwrite errno, so the scripted value is kept and put back afterwards.
  const int error = errno;
  const int result = FPrevious->Close(Descriptor);
  if (!fail) return result;
  errno = error;
  return -1;
}
ssize_t FileFaults::PRead(int Descriptor, void* Buffer, size_t Count, off_t Offset) {
  // Take receives Count by reference and runs first, so the forwarded call sees the reduced count.
  return Take(Call::PRead, Count) ? -1 : FPrevious->PRead(Descriptor, Buffer, Count, Offset);
}
ssize_t FileFaults::PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) {
  return Take(Call::PWrite, Count) ? -1 : FPrevious->PWrite(Descriptor, Buffer, Count, Offset);
}
int FileFaults::FStat(int Descriptor, struct stat* Stat) {
  return Take(Call::FStat) ? -1 : FPrevious->FStat(Descriptor, Stat);
}
int FileFaults::FTruncate(int Descriptor, off_t Length) {
  return Take(Call::FTruncate) ? -1 : FPrevious->FTruncate(Descriptor, Length);
}
int FileFaults::FDataSync(int Descriptor) {
  return Take(Call::FDataSync) ? -1 : FPrevious->FDataSync(Descriptor);
}
int FileFaults::FSync(int Descriptor) { return Take(Call::FSync) ? -1 : FPrevious->FSync(Descriptor); }
int FileFaults::MkOsTemp(char* Template, int Flags) {
  return Take(Call::MkOsTemp) ? -1 : FPrevious->MkOsTemp(Template, Flags);
}
int FileFaults::Unlink(const char* Path) { return Take(Call::Unlink) ? -1 : FPrevious->Unlink(Path); }
int FileFaults::RenameNoReplace(const char* OldPath, const char* NewPath) {
  return Take(Call::RenameNoReplace) ? -1 : FPrevious->RenameNoReplace(OldPath, NewPath);
}
int FileFaults::Link(const char* OldPath, const char* NewPath) {
  return Take(Call::Link) ? -1 : FPrevious->Link(OldPath, NewPath);
}
int FileFaults::Stat(const char* Path, struct stat* Stat) { return Take(Call::Stat) ? -1 : FPrevious->Stat(Path, Stat); }
int FileFaults::StatVfs(const char* Path, struct statvfs* Stat) {
  return Take(Call::StatVfs) ? -1 : FPrevious->StatVfs(Path, Stat);
}
int FileFaults::Rename(const char* OldPath, const char* NewPath) {
  return Take(Call::Rename) ? -1 : FPrevious->Rename(OldPath, NewPath);
}
int FileFaults::FcntlLock(int Descriptor, int Command, struct flock* Lock) {
  return Take(Call::FcntlLock) ? -1 : FPrevious->FcntlLock(Descriptor, Command, Lock);
}

// One lock spans the whole sum, so no call is counted midway through it.
int FileFaults::TotalCalls() const {
  std::lock_guard<std::mutex> guard(FGuard);
  return std::accumulate(std::begin(FCalls), std::end(FCalls), 0);
}

}  // namespace qdb::test
