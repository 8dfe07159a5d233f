#include "engine/foundation/protection/Protection.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/foundation/formats/StringFormatRegistry.h"
#include "platform/os/FileStream.h"

namespace qdb {

namespace {

constexpr std::int32_t kStreamChunkSize = 4096;

// The process-wide progress procedure of CodeStream.
struct ProgressSink {
  TProtectionProgress Progress;
  std::weak_ptr<const void> Owner;
  bool HasOwner = false;

  void Report(TProtection& Sender, std::int64_t Current, std::int64_t Maximum) const {
    if (!Progress || (HasOwner && Owner.expired())) return;
    Progress(Sender, Current, Maximum);
  }
};

std::mutex gProgressLock;
ProgressSink gProgress;

ProgressSink CurrentProgress() {
  std::lock_guard<std::mutex> guard(gProgressLock);
  return gProgress;
}

// Reflected CRC-16 with polynomial 0xA001.
constexpr std::array<std::uint16_t, 256> MakeCrc16Table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    auto crc = static_cast<std::uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    table[i] = crc;
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kCrc16Table = MakeCrc16Table();
constexpr std::uint16_t kIdentityStart = 0xFFFF;

// Runs Body between BeginCoding and EndCoding; EndCoding runs after a failure too.
template <class Body>
void Coding(TProtection& Object, TPAction Action, Body body) {
  Object.BeginCoding(Action);
  try {
    body();
  } catch (...) {
    try {
      Object.EndCoding(Action);
    } catch (...) {
      // the first error is the one to report
    }
    throw;
  }
  Object.EndCoding(Action);
}

// The zero-filled work buffer of CodeStream, wiped before it goes: it held the data.
class WorkBuffer {
public:
  explicit WorkBuffer(std::size_t Size) : FBytes(Size, 0) {}
  ~WorkBuffer() { explicit_bzero(FBytes.data(), FBytes.size()); }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  std::uint8_t* Data() { return FBytes.data(); }

private:
  std::vector<std::uint8_t> FBytes;
};

// Reads until Count bytes came or the stream ends. Chunks are then always whole, so
// the coded bytes do not depend on how much a stream hands out per read: a chaining
// mode codes a chunk's partial last block differently from a whole one.
std::int32_t ReadChunk(plat::TStream& Source, std::uint8_t* Buffer, std::int32_t Count) {
  std::int32_t got = 0;
  while (got < Count) {
    const std::int32_t n = Source.Read(Buffer + got, Count - got);
    if (n <= 0) break;
    got += n;
  }
  return got;
}

// The chunk loop of CodeStream. Source and Dest keep positions of their own, so they
// may be one stream.
void CodeChunks(TProtection& Object, plat::TStream& Source, plat::TStream& Dest, std::int64_t DataSize,
                TPAction Action, const ProgressSink& Progress) {
  WorkBuffer work(kStreamChunkSize);
  std::int64_t sourcePos = Source.Position();
  std::int64_t destPos = Dest.Position();
  std::int64_t done = 0;
  Progress.Report(Object, 0, DataSize);
  while (done < DataSize) {
    const auto wanted = static_cast<std::int32_t>(std::min<std::int64_t>(kStreamChunkSize, DataSize - done));
    Source.SetPosition(sourcePos);
    const std::int32_t got = ReadChunk(Source, work.Data(), wanted);
    if (got <= 0) break;
    sourcePos += got;
    Object.CodeBlock(work.Data(), got, Action);
    if (Action != paCalc) {
      Dest.SetPosition(destPos);
      Dest.WriteBuffer(work.Data(), got);
      destPos += got;
    }
    done += got;
    Progress.Report(Object, done, DataSize);
  }
  Progress.Report(Object, 0, 0);
}

// Whether two names reach one file. Names are no guide on Linux: "A.db" and "a.db"
// are two files, "./a.db" and a hard link are the same one.
bool IsSameFile(const std::string& A, const std::string& B) {
  struct stat a {};
  struct stat b {};
  return stat(A.c_str(), &a) == 0 && stat(B.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

TProtection::TProtection(std::shared_ptr<TProtection> AProtection) : FProtection(std::move(AProtection)) {}

void TProtection::SetProtection(std::shared_ptr<TProtection> Value) {
  if (Value == FProtection) return;
  for (const TProtection* p = Value.get(); p != nullptr; p = p->FProtection.get()) {
    if (p == this) throw EProtection("Circular Protection detected, Protection Object is invalid.");
  }
  FProtection = std::move(Value);
}

void TProtection::BeginCoding(TPAction Action) {
  if (FProtection) FProtection->BeginCoding(Action);
}

void TProtection::EndCoding(TPAction Action) {
  if (FProtection) FProtection->EndCoding(Action);
}

void TProtection::CodeBlock(void* Buffer, std::int32_t Size, TPAction Action) {
  if (FProtection) FProtection->CodeBlock(Buffer, Size, Action);
}

std::int32_t TProtection::CodeBuffer(void* Buffer, std::int32_t BufferSize, TPAction Action) {
  Coding(*this, Action, [&] { CodeBlock(Buffer, BufferSize, Action); });
  return BufferSize;
}

void TProtection::CodeStream(plat::TStream* Source, plat::TStream* Dest, std::int64_t DataSize, TPAction Action) {
  if (Source == nullptr) return;
  if (Dest == nullptr) Dest = Source;
  if (DataSize < 0) {
    Source->SetPosition(0);
    DataSize = Source->Size();
  }
  const ProgressSink progress = CurrentProgress();
  Coding(*this, Action, [&] { CodeChunks(*this, *Source, *Dest, DataSize, Action, progress); });
}

void TProtection::CodeFile(const std::string& Source, const std::string& Dest, TPAction Action) {
  if (Action == paCalc) {
    plat::TFileStream source(Source, plat::fmOpenRead | plat::fmShareDenyNone);
    CodeStream(&source, nullptr, -1, Action);
  } else if (Dest.empty() || IsSameFile(Source, Dest)) {
    plat::TFileStream file(Source, plat::fmOpenReadWrite);
    CodeStream(&file, nullptr, -1, Action);
  } else {
    plat::TFileStream source(Source, plat::fmOpenRead | plat::fmShareDenyNone);
    plat::TFileStream dest(Dest, plat::fmCreate);
    CodeStream(&source, &dest, -1, Action);
    dest.SetSize(dest.Position());
  }
}

std::string TProtection::CodeString(std::string_view Source, TPAction Action, std::int32_t Format) {
  if (Source.empty()) return {};
  std::string bytes = Action == paDecode ? FormatToBytes(Source, Format) : std::string(Source);
  CodeBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()), Action);
  if (Action == paDecode) return bytes;
  std::string text = BytesToFormat(bytes, Format);
  explicit_bzero(bytes.data(), bytes.size());
  return text;
}

std::uint16_t TProtection::Identity() const {
  std::uint16_t crc = kIdentityStart;
  for (char c : ClassName()) crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ std::uint8_t(c)) & 0xFF]);
  return static_cast<std::uint16_t>(~crc);
}

void SetProtectionProgress(TProtectionProgress Progress) {
  std::lock_guard<std::mutex> guard(gProgressLock);
  gProgress = ProgressSink{std::move(Progress), {}, false};
}

void SetProtectionProgress(TProtectionProgress Progress, std::weak_ptr<const void> Owner) {
  std::lock_guard<std::mutex> guard(gProgressLock);
  gProgress = ProgressSink{std::move(Progress), std::move(Owner), true};
}

}  // namespace qdb
