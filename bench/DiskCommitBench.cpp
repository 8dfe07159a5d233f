// Commits to a database file in the temporary folder, 4096-byte pages:
//   BM_SinglePageCommits: 10,000 commits of one changed page each; every commit
//     costs the page's original into the rollback journal, the page's write, two
//     header marks and four syncs (the journal's folder once more on the first);
//   BM_CommitOf10000Pages: 10,000 new pages allocated and committed at once.
// Both plain and encrypted (Rijndael_128). The counter "pages_per_s" gives pages
// committed per second; "syncs" the syncs per iteration.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/file/QDBPageType.h"
#include "platform/os/FileSystemCalls.h"
#include "platform/os/TemporaryFile.h"

namespace {

constexpr std::uint16_t kPageSize = 4096;
constexpr int kPages = 10000;

// Passes every call on to the system and counts the syncs: fdatasync, and fsync of
// files and folders.
class CountingSyncs : public plat::TFileSystemCalls {
public:
  CountingSyncs() : FPrevious(plat::SetFileSystemCalls(this)) {}
  ~CountingSyncs() override { plat::SetFileSystemCalls(FPrevious); }
  int FDataSync(int Descriptor) override { return ++Count, FPrevious->FDataSync(Descriptor); }
  int FSync(int Descriptor) override { return ++Count, FPrevious->FSync(Descriptor); }

  long Count = 0;

private:
  plat::TFileSystemCalls* FPrevious;
};

std::string BenchFileName() { return plat::TemporaryFolder() + "/QDBDiskCommitBench.qdb"; }

qdb::TQDBPassword Password(const benchmark::State& state) {
  return state.range(0) != 0 ? qdb::TQDBPassword{"bench password", qdb::craRijndael_128} : qdb::TQDBPassword{};
}

void FillPage(qdb::TQDBPage& Page, int Value) {
  std::memset(Page.PageData(), Value, std::size_t(Page.PageDataSize()));
  Page.SetIsDirty(true);
}

void BM_SinglePageCommits(benchmark::State& state) {
  qdb::TQDBDiskPageManager manager;
  manager.CreateAndOpenDatabase(BenchFileName(), Password(state), kPageSize, 8);
  std::int32_t pageNo = 0;
  {
    qdb::TQDBPageGuard pages(manager);
    pageNo = pages.AddPage(0, qdb::ptTableRecord)->PageNo();
  }
  manager.ApplyChanges(0);
  CountingSyncs syncs;
  int value = 0;
  for (auto _ : state) {
    {
      qdb::TQDBPageGuard pages(manager);
      FillPage(*pages.GetPage(0, pageNo, qdb::ptTableRecord, true), ++value);
    }
    manager.ApplyChanges(0);
  }
  state.counters["pages_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["syncs"] = double(syncs.Count) / double(state.iterations());
  manager.CloseDatabase();
  std::remove(BenchFileName().c_str());
}

void BM_CommitOf10000Pages(benchmark::State& state) {
  CountingSyncs syncs;
  for (auto _ : state) {
    state.PauseTiming();
    qdb::TQDBDiskPageManager manager;
    manager.CreateAndOpenDatabase(BenchFileName(), Password(state), kPageSize, 8);
    state.ResumeTiming();
    {
      qdb::TQDBPageGuard pages(manager);
      for (int i = 0; i < kPages; ++i) {
        qdb::TQDBPage* page = pages.AddPage(0, qdb::ptTableRecord);
        FillPage(*page, i);
        pages.PutPage(page);
      }
    }
    manager.ApplyChanges(0);
    state.PauseTiming();
    manager.CloseDatabase();
    state.ResumeTiming();
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(double(state.iterations()) * kPages, benchmark::Counter::kIsRate);
  state.counters["syncs"] = double(syncs.Count) / double(state.iterations());
  std::remove(BenchFileName().c_str());
}

BENCHMARK(BM_SinglePageCommits)->ArgName("encrypted")->Arg(0)->Arg(1)->Iterations(kPages)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommitOf10000Pages)->ArgName("encrypted")->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
