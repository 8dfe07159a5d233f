#include "tests/platform/richtext/RTFFuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <span>

#include "platform/richtext/RTFReader.h"

namespace plat {
namespace {

void Require(bool Condition, const char* What) {
  if (Condition) return;
  std::fprintf(stderr, "RTF fuzz target: %s\n", What);
  std::abort();
}

}  // namespace
}  // namespace plat

int RTFFuzzTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace plat;
  TRVStyle sheet;
  TRVDocument document;
  TRTFReadWork work;
  const bool read = ReadRTF(std::span(Data, Size), document, sheet, &work);
  Require(work.Tokens <= std::int64_t(Size) + 1, "more tokens than input bytes");
  Require(work.Bytes <= std::int64_t(Size), "bytes visited past the input");
  Require(read || document.ItemCount() == 0, "a refused input left items");
  return 0;
}
