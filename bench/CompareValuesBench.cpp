// One million comparisons through CompareValues: two values of one numeric type, two
// ANSI strings, two wide strings (also at odd addresses), an integer against a double
// and ANSI text against wide text (one side converted on the way), and
// TQDBVariant::Compare over integers.
// Every heap allocation made during the timed loop is counted, at malloc itself, so
// that the C++ heap, ICU and the engine memory manager are all seen; "allocs" is the
// count per million comparisons.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/support/ComparisonRun.h"
#include "engine/foundation/values/QDBCompareValues.h"
#include "engine/foundation/values/QDBVariant.h"
#include "platform/text/CodePage.h"

namespace {

using qdb::bench::kValues;
using qdb::bench::RunComparisons;

// kValues values of one storage type in their buffer layout, each Offset bytes into
// its buffer, with their partners.
struct Values {
  std::vector<std::string> Buffers;
  std::vector<qdb::TQDBValueView> Views;
  std::vector<int> Partner;

  template <class Make>
  Values(qdb::TQDBBaseFieldType Type, Make make, size_t Offset = 0) {
    std::mt19937 random(20240305);
    for (int i = 0; i < kValues; ++i) Buffers.push_back(std::string(Offset, 'x') + make(random));
    for (const std::string& buffer : Buffers)
      Views.push_back({buffer.data() + Offset, static_cast<std::int32_t>(buffer.size() - Offset), Type, false});
    Partner = qdb::bench::Partners(random);
  }
};

template <class T>
std::string Bytes(T value, size_t size = sizeof(T)) {
  std::string bytes(size, '\0');
  std::memcpy(bytes.data(), &value, size);
  return bytes;
}

// Words as ANSI or wide text with the terminating zero.
std::string AnsiWord(std::mt19937& random) { return plat::WideToAnsi(qdb::bench::RandomWord(random)) + '\0'; }

std::string WideWord(std::mt19937& random) {
  const std::u16string word = qdb::bench::RandomWord(random) + u'\0';
  std::string bytes(word.size() * 2, '\0');
  std::memcpy(bytes.data(), word.data(), bytes.size());
  return bytes;
}

const Values kInt32s(qdb::bftSignedInt32, [](std::mt19937& r) { return Bytes(static_cast<std::int32_t>(r())); });
const Values kSmallInt32s(qdb::bftSignedInt32,
                          [](std::mt19937& r) { return Bytes(static_cast<std::int32_t>(r() % 1000)); });
const Values kInt64s(qdb::bftSignedInt64, [](std::mt19937& r) { return Bytes(static_cast<std::int64_t>(r()) << 20); });
const Values kDoubles(qdb::bftDouble, [](std::mt19937& r) { return Bytes(static_cast<double>(r() % 100000) / 100); });
const Values kExtendeds(qdb::bftExtended, [](std::mt19937& r) { return Bytes(static_cast<long double>(r()) / 7, 10); });
const Values kDateTimes(qdb::bftDateTime, [](std::mt19937& r) {
  return Bytes(qdb::TQDBDateTime{738000 + static_cast<std::int32_t>(r() % 100),
                                 static_cast<std::int32_t>(r() % 86400000)});
});
const Values kAnsi(qdb::bftVarchar, AnsiWord);
const Values kWide(qdb::bftWideVarchar, WideWord);
// Wide text at odd addresses, as it lies in packed record buffers.
const Values kWideAtOddAddresses(qdb::bftWideVarchar, WideWord, 1);

void BM_CompareValues(benchmark::State& state, const Values* left, const Values* right) {
  RunComparisons(state, left->Partner, [&](int a, int b) {
    return qdb::CompareValuesOrder(left->Views[a], right->Views[b], -1, false);
  });
}

void BM_VariantCompare(benchmark::State& state) {
  std::vector<qdb::TQDBVariant> values(kValues);
  for (int i = 0; i < kValues; ++i) values[i].SetData(kInt32s.Views[i].Data, 4, qdb::bftSignedInt32, true);
  RunComparisons(state, kInt32s.Partner, [&](int a, int b) {
    return static_cast<int>(values[a].Compare(values[b], false, false, false));
  });
}

void Register() {
  const struct {
    const char* Name;
    const Values* Left;
    const Values* Right;
  } pairs[] = {
      {"CompareValues/INTEGER", &kInt32s, &kInt32s},
      {"CompareValues/LARGEINT", &kInt64s, &kInt64s},
      {"CompareValues/FLOAT", &kDoubles, &kDoubles},
      {"CompareValues/EXTENDED", &kExtendeds, &kExtendeds},
      {"CompareValues/DATETIME", &kDateTimes, &kDateTimes},
      {"CompareValues/STRING", &kAnsi, &kAnsi},
      {"CompareValues/WIDESTRING", &kWide, &kWide},
      {"CompareValues/WIDESTRING_at_odd_addresses", &kWideAtOddAddresses, &kWideAtOddAddresses},
      {"CompareValues/INTEGER_with_FLOAT", &kSmallInt32s, &kDoubles},
      // The ANSI side becomes UTF-16 on the heap when it is longer than a short string
      // holds: this shows that the count sees allocations.
      {"CompareValues/STRING_with_WIDESTRING", &kAnsi, &kWide},
  };
  for (const auto& pair : pairs)
    benchmark::RegisterBenchmark(pair.Name, BM_CompareValues, pair.Left, pair.Right)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TQDBVariant::Compare/INTEGER", BM_VariantCompare)->Unit(benchmark::kMillisecond);
}

const int kRegistered = (Register(), 0);

}  // namespace
