/*
 * Takes one byte string through three round trips and aborts the process when an accepted stream
 * does not survive being written again. The entry point first reads strictly and demands the same
 * bytes back, then loads the input through the style mapper in two modes, and last through a real
 * view that is laid out. Input that the reader refuses is a normal outcome and ends that trip
 * quietly.
 */
#include "tests/platform/richtext/RVFFuzzTarget.h"

#include <cstdio>
#include <cstdlib>

#include <memory>

#include <QApplication>

#include "platform/richtext/RVFStyleMapper.h"
#include "platform/richtext/RichView.h"
#include "tests/platform/richtext/RVFTestHelpers.h"
#include "tests/support/StringStream.h"

namespace plat {
namespace {

void RequireRVF(bool Condition, const char* What) {
  if (Condition) return;
  std::fprintf(stderr, "document stream fuzz target: %s\n", What);
  std::abort();
}

void LoadSaveLoad(std::span<const std::uint8_t> Bytes, TRVFStyleUse Use, TRVFReaderStyleMode ParaMode) {
  TRVFContent content;
  // Here unknown picture formats are dropped instead of refused, so more inputs reach the mapper.
  if (ReadRVF(Bytes, true, content) != TRVFError::None) return;
  TRVStyle sheet;
  if (MapRVFStyles(content, sheet, rvfoConvUnknownStylesToZero, ParaMode, Use) != TRVFError::None) return;
  std::vector<std::uint8_t> saved = WriteRVF(content.Document, sheet, rvfoSaveTextStyles | rvfoSaveParaStyles);
  TRVFContent again;
  RequireRVF(ReadRVF(saved, false, again) == TRVFError::None, "a saved document does not load");
  // MapRVFStyles has already turned the document's style numbers into those of the sheet, so this
  // compares two documents numbered alike.
  RequireRVF(again.Document == content.Document, "a saved document loads as another");
}

// A shown view that lays the loaded document out; what it saves must load again and
// save to the same bytes.
void LoadLayOutSave(std::span<const std::uint8_t> Bytes) {
  // Qt allows one application object per process and keeps references to argc and argv, so all of
  // them are static and outlive the call.
  static std::unique_ptr<QApplication> application;
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) application = std::make_unique<QApplication>(argc, argv);
  TRVStyle sheet;
  TRichView view(sheet);
  view.resize(600, 400);
  view.show();
  view.RVFOptions |= rvfoIgnoreUnknownPicFmt | rvfoSaveTextStyles | rvfoSaveParaStyles;
  qdb::test::StringStream in(std::string(Bytes.begin(), Bytes.end()));
  if (!view.LoadRVFFromStream(in)) return;
  view.Format();
  view.document()->size();  // lays it out
  qdb::test::StringStream shown;
  view.SaveRVFToStream(shown, false);
  TRVFContent again;
  std::vector<std::uint8_t> saved(shown.Data.begin(), shown.Data.end());
  RequireRVF(ReadRVF(saved, false, again) == TRVFError::None, "what a shown view saves does not load");
  RequireRVF(test::Rewrite(again) == saved, "what a shown view saves loads as another");
}

}  // namespace
}  // namespace plat

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace plat;
  std::span<const std::uint8_t> bytes(Data, Size);
  TRVFContent content;
  // Unknown pictures must be refused in this read: dropping one would make the rewrite shorter
  // than the input and abort on a sound reader.
  if (ReadRVF(bytes, false, content) == TRVFError::None)
    RequireRVF(test::Rewrite(content) == std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
            "a loaded stream writes back to other bytes");
  LoadSaveLoad(bytes, TRVFStyleUse::Replace, TRVFReaderStyleMode::rvf_sInsertMerge);
  LoadSaveLoad(bytes, TRVFStyleUse::Merge, TRVFReaderStyleMode::rvf_sIgnore);
  LoadLayOutSave(bytes);
  return 0;
}
