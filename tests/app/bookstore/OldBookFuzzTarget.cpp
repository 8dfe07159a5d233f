// The old book reader's fuzz target, in the form libFuzzer calls: the bytes are an old
// book file read as the conversion run reads it (the header, then each announced item
// while the file has bytes left, one item object for all), bodies through a counting
// stub. Every input must end in items or one of the reader's messages, and no single
// allocation may exceed the input's size by more than a small fixed amount; anything
// else stops the run.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QByteArray>

#include "app/bookstore/BookItem.h"
#include "app/bookstore/OldBookFile.h"
#include "app/bookstore/OldBookMessages.h"
#include "tests/app/bookstore/LargestAllocation.h"
#include "tests/app/bookstore/OldBookReading.h"

namespace {

// Exception objects, their messages and small containers: what any input costs.
constexpr std::size_t kFixedAllocation = 1024;

void Check(bool Condition) {
  if (!Condition) std::abort();
}

bool IsReaderMessage(const std::string& Text, std::int32_t Count, int Loaded) {
  return Text == larderix::UnknownFormatText || Text == larderix::UnknownVersionText ||
         Text == larderix::OldBookReadErrorText || Text == larderix::ItemsMissingText(Count, Loaded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  plat::TByteArrayStream file(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
  larderix::test::TCountingConverter converter;
  larderix::TBookItem item;
  larderix::TOldBookHeader header;
  int loaded = 0;
  larderix::test::TLargestAllocation allocation;
  try {
    header = larderix::ReadOldBookHeader(file);
    for (; loaded < header.Count; ++loaded) {
      if (file.Position() >= file.Size()) throw plat::Exception(larderix::ItemsMissingText(header.Count, loaded));
      item.LoadFromStream(file, header.Version, converter);
      Check(item.Name.size() < Size && item.BodiesLeftEmpty <= 4);
    }
  } catch (const plat::Exception& error) {
    Check(IsReaderMessage(error.Message(), header.Count, loaded));
  }
  Check(converter.Bytes <= std::int64_t(Size));
  Check(!larderix::test::TLargestAllocation::Measured() || allocation.Largest() <= Size + kFixedAllocation);
  return 0;
}
