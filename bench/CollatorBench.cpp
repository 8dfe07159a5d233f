// One million comparisons of short texts through the engine's Collator, ANSI and
// wide, with and without case, beside ICU's own ucol_strcoll on the same texts (given
// to ICU already in UTF-16). Every heap allocation made during the timed loop, by our
// code or inside ICU, is counted and reported as "allocs" per million comparisons.

#include <benchmark/benchmark.h>
#include <unicode/ucol.h>
#include <unicode/uclean.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "platform/text/CodePage.h"
#include "platform/text/Collator.h"

namespace {

std::atomic<long> gAllocations{0};

void* CountedIcuAlloc(const void*, size_t size) {
  ++gAllocations;
  return std::malloc(size);
}
void* CountedIcuRealloc(const void*, void* block, size_t size) {
  ++gAllocations;
  return std::realloc(block, size);
}
void IcuFree(const void*, void* block) { std::free(block); }

// Runs before any ICU use, so that every ICU allocation goes through the counters.
const bool kIcuCounted = [] {
  UErrorCode status = U_ZERO_ERROR;
  u_setMemoryFunctions(nullptr, CountedIcuAlloc, CountedIcuRealloc, IcuFree, &status);
  if (U_FAILURE(status)) std::fprintf(stderr, "ICU allocations are not counted: %s\n", u_errorName(status));
  return U_SUCCESS(status);
}();

constexpr int kComparisons = 1000000;
constexpr int kWords = 1024;

// Short words of Latin and Cyrillic letters in mixed case, some with a blank or a
// digit, and about one pair in eight identical.
struct Texts {
  std::vector<std::string> Ansi;
  std::vector<std::u16string> Wide;
  std::vector<int> Partner;

  Texts() {
    const std::u16string letters = u"abcdefghijklmnopqrstuvwxyzABCDEFабвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВЁЖЯ 0123";
    std::mt19937 random(20240305);
    for (int i = 0; i < kWords; ++i) {
      std::u16string word;
      const int length = 3 + static_cast<int>(random() % 12);
      for (int j = 0; j < length; ++j) word += letters[random() % letters.size()];
      Wide.push_back(word);
      Ansi.push_back(plat::WideToAnsi(word));
    }
    for (int i = 0; i < kWords; ++i) Partner.push_back(i % 8 == 0 ? i : static_cast<int>(random() % kWords));
  }
};

const Texts& Data() {
  static const Texts texts;
  return texts;
}

UCollator* RawCollator(UColAttributeValue strength) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("", &status);
  ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
  ucol_setAttribute(collator, UCOL_STRENGTH, strength, &status);
  return collator;
}

// Times kComparisons calls of compare(i, partner of i) and reports the allocations.
template <class Compare>
void Run(benchmark::State& state, Compare compare) {
  const Texts& texts = Data();
  compare(0, 1);  // first-use set-up outside the count
  long allocations = 0;
  for (auto _ : state) {
    const long before = gAllocations.load();
    int sum = 0;
    for (int n = 0; n < kComparisons; ++n) {
      const int i = n % kWords;
      sum += compare(i, texts.Partner[i]);
    }
    benchmark::DoNotOptimize(sum);
    allocations += gAllocations.load() - before;
  }
  state.counters["allocs"] = static_cast<double>(allocations) / state.iterations();
  state.counters["ns/compare"] =
      benchmark::Counter(static_cast<double>(kComparisons) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_IcuStrcoll(benchmark::State& state, bool caseInsensitive) {
  UCollator* collator = RawCollator(caseInsensitive ? UCOL_SECONDARY : UCOL_TERTIARY);
  const Texts& texts = Data();
  Run(state, [&](int a, int b) {
    const std::u16string& x = texts.Wide[a];
    const std::u16string& y = texts.Wide[b];
    return static_cast<int>(ucol_strcoll(collator, x.data(), static_cast<int32_t>(x.size()), y.data(),
                                         static_cast<int32_t>(y.size())));
  });
  ucol_close(collator);
}

void BM_CollatorWide(benchmark::State& state, bool caseInsensitive) {
  const plat::Collator& collator = plat::Collator::Instance();
  const Texts& texts = Data();
  Run(state, [&](int a, int b) { return collator.Compare(texts.Wide[a], texts.Wide[b], caseInsensitive); });
}

void BM_CollatorAnsi(benchmark::State& state, bool caseInsensitive) {
  const plat::Collator& collator = plat::Collator::Instance();
  const Texts& texts = Data();
  Run(state, [&](int a, int b) { return collator.Compare(texts.Ansi[a], texts.Ansi[b], caseInsensitive); });
}

void Register() {
  for (bool caseInsensitive : {false, true}) {
    const std::string mode = caseInsensitive ? "/ignoring_case" : "/with_case";
    benchmark::RegisterBenchmark(("ucol_strcoll_wide" + mode).c_str(), BM_IcuStrcoll, caseInsensitive)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Collator_wide" + mode).c_str(), BM_CollatorWide, caseInsensitive)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Collator_ansi" + mode).c_str(), BM_CollatorAnsi, caseInsensitive)
        ->Unit(benchmark::kMillisecond);
  }
}

const int kRegistered = (Register(), 0);

}  // namespace

// Our own allocations (std::u16string and the like) are counted too.
void* operator new(size_t size) {
  ++gAllocations;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
// Not inlined, so that the compiler does not pair our malloc and free with the
// standard operators it knows.
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, size_t) noexcept { std::free(block); }
