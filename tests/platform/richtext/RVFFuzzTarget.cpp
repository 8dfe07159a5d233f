#include "tests/platform/richtext/RVFFuzzTarget.h"

#include <cstdio>
#include <cstdlib>

#include "platform/richtext/RVFStyleMapper.h"
#include "tests/platform/richtext/RVFTestHelpers.h"

namespace plat {
namespace {

void Require(bool Condition, const char* What) {
  if (Condition) return;
  std::fprintf(stderr, "document stream fuzz target: %s\n", What);
  std::abort();
}

void LoadSaveLoad(std::span<const std::uint8_t> Bytes, TRVFStyleUse Use, TRVFReaderStyleMode ParaMode) {
  TRVFContent content;
  if (ReadRVF(Bytes, true, content) != TRVFError::None) return;
  TRVStyle sheet;
  if (MapRVFStyles(content, sheet, rvfoConvUnknownStylesToZero, ParaMode, Use) != TRVFError::None) return;
  std::vector<std::uint8_t> saved = WriteRVF(content.Document, sheet, rvfoSaveTextStyles | rvfoSaveParaStyles);
  TRVFContent again;
  Require(ReadRVF(saved, false, again) == TRVFError::None, "a saved document does not load");
  Require(again.Document == content.Document, "a saved document loads as another");
}

}  // namespace
}  // namespace plat

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace plat;
  std::span<const std::uint8_t> bytes(Data, Size);
  TRVFContent content;
  if (ReadRVF(bytes, false, content) == TRVFError::None)
    Require(test::Rewrite(content) == std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
            "a loaded stream writes back to other bytes");
  LoadSaveLoad(bytes, TRVFStyleUse::Replace, TRVFReaderStyleMode::rvf_sInsertMerge);
  LoadSaveLoad(bytes, TRVFStyleUse::Merge, TRVFReaderStyleMode::rvf_sIgnore);
  return 0;
}
