// One million comparisons of short texts through the engine's Collator, ANSI and
// wide, with and without case, beside ICU's own ucol_strcoll on the same texts (given
// to ICU already in UTF-16). Every heap allocation made during the timed loop, by our
// code or inside ICU, is counted and reported as "allocs" per million comparisons.

#include <benchmark/benchmark.h>
#include <unicode/ucol.h>

#include <random>
#include <string>
#include <vector>

#include "bench/support/ComparisonRun.h"
#include "platform/text/CodePage.h"
#include "platform/text/Collator.h"

namespace {

using qdb::bench::RunComparisons;

// Short words, about one pair in eight identical, as ANSI and as wide text.
struct Texts {
  std::vector<std::string> Ansi;
  std::vector<std::u16string> Wide;
  std::vector<int> Partner;

  Texts() {
    std::mt19937 random(20240305);
    for (int i = 0; i < qdb::bench::kValues; ++i) {
      Wide.push_back(qdb::bench::RandomWord(random));
      Ansi.push_back(plat::WideToAnsi(Wide.back()));
    }
    Partner = qdb::bench::Partners(random);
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

void BM_IcuStrcoll(benchmark::State& state, bool caseInsensitive) {
  UCollator* collator = RawCollator(caseInsensitive ? UCOL_SECONDARY : UCOL_TERTIARY);
  const Texts& texts = Data();
  RunComparisons(state, texts.Partner, [&](int a, int b) {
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
  RunComparisons(state, texts.Partner,
                 [&](int a, int b) { return collator.Compare(texts.Wide[a], texts.Wide[b], caseInsensitive); });
}

void BM_CollatorAnsi(benchmark::State& state, bool caseInsensitive) {
  const plat::Collator& collator = plat::Collator::Instance();
  const Texts& texts = Data();
  RunComparisons(state, texts.Partner,
                 [&](int a, int b) { return collator.Compare(texts.Ansi[a], texts.Ansi[b], caseInsensitive); });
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
