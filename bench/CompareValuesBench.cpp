// One million comparisons through CompareValues: two values of one numeric type, two
// ANSI strings, two wide strings, an integer against a double and ANSI text against
// wide text (one side converted on the way), and TQDBVariant::Compare over integers. Every heap allocation made during
// the timed loop is counted, at malloc itself, so that the C++ heap, ICU and the
// engine memory manager are all seen; "allocs" is the count per million comparisons.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/QDBCompareValues.h"
#include "engine/foundation/QDBVariant.h"
#include "platform/text/CodePage.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {

std::atomic<long> gAllocations{0};

constexpr int kComparisons = 1000000;
constexpr int kValues = 1024;

// kValues values of one storage type in their buffer layout, each with a partner to
// compare with (one pair in eight equal).
struct Values {
  std::vector<std::string> Buffers;
  std::vector<qdb::TQDBValueView> Views;
  std::vector<int> Partner;

  template <class Make>
  Values(qdb::TQDBBaseFieldType Type, Make make) {
    std::mt19937 random(20240305);
    for (int i = 0; i < kValues; ++i) Buffers.push_back(make(random));
    for (const std::string& buffer : Buffers)
      Views.push_back({buffer.data(), static_cast<std::int32_t>(buffer.size()), Type, false});
    for (int i = 0; i < kValues; ++i) Partner.push_back(i % 8 == 0 ? i : static_cast<int>(random() % kValues));
  }
};

template <class T>
std::string Bytes(T value) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// Short words of Latin and Cyrillic letters in mixed case, as ANSI or wide text with
// the terminating zero.
std::u16string Word(std::mt19937& random) {
  static const std::u16string letters = u"abcdefghijklmnopqrstuvwxyzABCDEFабвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВЁЖЯ 0123";
  std::u16string word;
  const int length = 3 + static_cast<int>(random() % 12);
  for (int j = 0; j < length; ++j) word += letters[random() % letters.size()];
  return word;
}

std::string AnsiWord(std::mt19937& random) { return plat::WideToAnsi(Word(random)) + '\0'; }

std::string WideWord(std::mt19937& random) {
  const std::u16string word = Word(random) + u'\0';
  std::string bytes(word.size() * 2, '\0');
  std::memcpy(bytes.data(), word.data(), bytes.size());
  return bytes;
}

// Times kComparisons calls of compare(i, partner of i) and reports the allocations.
template <class Compare>
void Run(benchmark::State& state, const std::vector<int>& partner, Compare compare) {
  compare(0, 1);  // first-use set-up (the collator) outside the count
  long allocations = 0;
  for (auto _ : state) {
    const long before = gAllocations.load();
    int sum = 0;
    for (int n = 0; n < kComparisons; ++n) {
      const int i = n % kValues;
      sum += compare(i, partner[i]);
    }
    benchmark::DoNotOptimize(sum);
    allocations += gAllocations.load() - before;
  }
  state.counters["allocs"] = static_cast<double>(allocations) / state.iterations();
  state.counters["ns/compare"] =
      benchmark::Counter(static_cast<double>(kComparisons) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void CompareViews(benchmark::State& state, const Values& left, const Values& right) {
  Run(state, left.Partner, [&](int a, int b) {
    return qdb::CompareValuesOrder(left.Views[a], right.Views[b], -1, false);
  });
}

void BM_SameType(benchmark::State& state, const Values* values) { CompareViews(state, *values, *values); }

void BM_IntegerWithDouble(benchmark::State& state) {
  static const Values integers(qdb::bftSignedInt32, [](std::mt19937& r) { return Bytes(static_cast<std::int32_t>(r() % 1000)); });
  static const Values doubles(qdb::bftDouble, [](std::mt19937& r) { return Bytes((r() % 100000) / 100.0); });
  CompareViews(state, integers, doubles);
}

// ANSI text against wide text: the ANSI side is converted to UTF-16 on the heap when
// it is longer than a short string holds, which shows that the count sees allocations.
void BM_AnsiWithWide(benchmark::State& state) {
  static const Values ansi(qdb::bftVarchar, AnsiWord);
  static const Values wide(qdb::bftWideVarchar, WideWord);
  CompareViews(state, ansi, wide);
}

void BM_VariantCompare(benchmark::State& state) {
  std::vector<qdb::TQDBVariant> values(kValues);
  std::mt19937 random(1);
  for (qdb::TQDBVariant& value : values) value.SetAsInteger(static_cast<std::int32_t>(random() % 1000));
  const Values shape(qdb::bftSignedInt32, [](std::mt19937&) { return Bytes(0); });
  Run(state, shape.Partner, [&](int a, int b) { return static_cast<int>(values[a].Compare(values[b], false, false, false)); });
}

void Register() {
  static const Values int32s(qdb::bftSignedInt32, [](std::mt19937& r) { return Bytes(static_cast<std::int32_t>(r())); });
  static const Values int64s(qdb::bftSignedInt64, [](std::mt19937& r) { return Bytes(static_cast<std::int64_t>(r()) << 20); });
  static const Values doubles(qdb::bftDouble, [](std::mt19937& r) { return Bytes(static_cast<double>(r()) / 7); });
  static const Values extendeds(qdb::bftExtended, [](std::mt19937& r) { return Bytes(static_cast<long double>(r()) / 7).substr(0, 10); });
  static const Values dateTimes(qdb::bftDateTime, [](std::mt19937& r) { return Bytes(qdb::TQDBDateTime{738000 + static_cast<std::int32_t>(r() % 100), static_cast<std::int32_t>(r() % 86400000)}); });
  static const Values ansi(qdb::bftVarchar, AnsiWord);
  static const Values wide(qdb::bftWideVarchar, WideWord);
  benchmark::RegisterBenchmark("CompareValues/INTEGER", BM_SameType, &int32s)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CompareValues/LARGEINT", BM_SameType, &int64s)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CompareValues/FLOAT", BM_SameType, &doubles)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CompareValues/EXTENDED", BM_SameType, &extendeds)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CompareValues/DATETIME", BM_SameType, &dateTimes)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CompareValues/STRING", BM_SameType, &ansi)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CompareValues/WIDESTRING", BM_SameType, &wide)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CompareValues/INTEGER_with_FLOAT", BM_IntegerWithDouble)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CompareValues/STRING_with_WIDESTRING", BM_AnsiWithWide)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TQDBVariant::Compare/INTEGER", BM_VariantCompare)->Unit(benchmark::kMillisecond);
}

const int kRegistered = (Register(), 0);

}  // namespace

// Every allocation of the process passes here: the C++ heap, ICU's and the engine
// memory manager's all end in malloc.
extern "C" void* malloc(size_t size) {
  ++gAllocations;
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  ++gAllocations;
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size) {
  ++gAllocations;
  return __libc_realloc(block, size);
}
