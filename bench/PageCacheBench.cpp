// Reading cached pages: 100,000 GetPage/PutPage pairs over pages that all sit in the
// page cache of a database file, in random order, beside a plain std::unordered_map
// lookup of the same keys. The counter "syscalls" counts the system calls made
// through the file layer during the timed reads: a cached read makes none.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/storage/file/QDBDatabaseFile.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/file/QDBFileLayout.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/cache/QDBPageManager.h"
#include "platform/os/FileSystemCalls.h"
#include "platform/os/TemporaryFile.h"

namespace {

constexpr std::int32_t kPageSize = 4096;
constexpr int kReads = 100000;
// The pages read, all of them cached: 40 MB, well inside the cache's capacity.
constexpr std::int32_t kCachedPages = 10000;

// Passes every call on to the system and counts it.
class CountingCalls : public plat::TFileSystemCalls {
public:
  CountingCalls() : FPrevious(plat::SetFileSystemCalls(this)) {}
  ~CountingCalls() override { plat::SetFileSystemCalls(FPrevious); }

  int Open(const char* Path, int Flags, mode_t Mode) override { return ++Count, FPrevious->Open(Path, Flags, Mode); }
  int Close(int Descriptor) override { return ++Count, FPrevious->Close(Descriptor); }
  ssize_t PRead(int Descriptor, void* Buffer, size_t Size, off_t Offset) override {
    return ++Count, FPrevious->PRead(Descriptor, Buffer, Size, Offset);
  }
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Size, off_t Offset) override {
    return ++Count, FPrevious->PWrite(Descriptor, Buffer, Size, Offset);
  }
  ssize_t PWriteV(int Descriptor, const struct iovec* Buffers, int Size, off_t Offset) override {
    return ++Count, FPrevious->PWriteV(Descriptor, Buffers, Size, Offset);
  }
  int FStat(int Descriptor, struct stat* Stat) override { return ++Count, FPrevious->FStat(Descriptor, Stat); }
  int FcntlLock(int Descriptor, int Command, struct flock* Lock) override {
    return ++Count, FPrevious->FcntlLock(Descriptor, Command, Lock);
  }

  long Count = 0;

private:
  plat::TFileSystemCalls* FPrevious;
};

// A page cache over a database file whose pages are all present: enough for reads.
class FilePageManager : public qdb::TQDBPageManager {
public:
  FilePageManager(const std::string& FileName, std::int32_t PageCount) {
    SetPageSizes(kPageSize, qdb::kDiskPageHeaderSize);
    FFile.CreateAndOpenFile(FileName);
    FFile.SetSize(qdb::kDefaultOffsetToFirstPage + std::int64_t(PageCount) * kPageSize);
  }

protected:
  void InternalAddPage(qdb::TQDBPage&) override {}
  void InternalRemovePage(std::int32_t) override {}
  bool InternalReadPage(qdb::TQDBPage& aPage) override {
    if (aPage.PageBuffer() == nullptr) aPage.AllocPageBuffer();
    return FFile.ReadBuffer(aPage.PageBuffer(), kPageSize,
                            qdb::kDefaultOffsetToFirstPage + std::int64_t(aPage.PageNo()) * kPageSize);
  }
  void InternalWritePage(qdb::TQDBPage&) override {}

private:
  qdb::TQDBDatabaseFile FFile;
};

std::string BenchFileName() { return plat::TemporaryFolder() + "/QDBPageCacheBench.lrx"; }

// The order of the reads: every cached page, shuffled, over and over.
std::vector<std::int32_t> ReadOrder(std::int32_t PageCount) {
  std::vector<std::int32_t> order(kReads);
  std::mt19937 generator(2024);
  std::uniform_int_distribution<std::int32_t> pick(0, PageCount - 1);
  for (std::int32_t& pageNo : order) pageNo = pick(generator);
  return order;
}

void BM_CachedPageRead(benchmark::State& state) {
  const std::int32_t pageCount = kCachedPages;
  FilePageManager cache(BenchFileName(), pageCount);
  for (std::int32_t pageNo = 0; pageNo < pageCount; ++pageNo) {
    qdb::TQDBPageGuard pages(cache);
    pages.GetPage(0, pageNo, qdb::AnyPageType, true);
  }
  const std::vector<std::int32_t> order = ReadOrder(pageCount);
  CountingCalls calls;
  for (auto _ : state) {
    for (std::int32_t pageNo : order) {
      qdb::TQDBPage* page = cache.GetPage(0, pageNo, qdb::AnyPageType, true);
      benchmark::DoNotOptimize(page->PageData()[0]);
      cache.PutPage(page);
    }
  }
  state.counters["pages"] = pageCount;
  state.counters["syscalls"] = double(calls.Count);
  state.counters["ns_per_page"] =
      benchmark::Counter(double(state.iterations()) * kReads, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kReads);
  std::remove(BenchFileName().c_str());
}

void BM_UnorderedMapLookup(benchmark::State& state) {
  const std::int32_t pageCount = kCachedPages;
  std::unordered_map<std::int32_t, std::vector<std::uint8_t>> pages;
  for (std::int32_t pageNo = 0; pageNo < pageCount; ++pageNo) pages[pageNo].assign(kPageSize, 0);
  const std::vector<std::int32_t> order = ReadOrder(pageCount);
  for (auto _ : state) {
    for (std::int32_t pageNo : order) benchmark::DoNotOptimize(pages.find(pageNo)->second[qdb::kDiskPageHeaderSize]);
  }
  state.counters["ns_per_page"] =
      benchmark::Counter(double(state.iterations()) * kReads, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kReads);
}

BENCHMARK(BM_CachedPageRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapLookup)->Unit(benchmark::kMillisecond);

}  // namespace
