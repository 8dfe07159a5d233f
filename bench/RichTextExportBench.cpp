// The recipe of the rich-text benchmark exported and read back: ours writes it as RTF
// into memory and reads that into a hidden editor; Qt's, in the same run, takes the
// same QTextDocument through toHtml and setHtml. Beside them SaveHTML with its
// pictures and SaveText into a temporary folder.

#include <benchmark/benchmark.h>

#include <filesystem>

#include <QTextDocument>

#include "bench/support/RichTextRecipe.h"
#include "platform/richtext/HTMLWriter.h"
#include "platform/richtext/RTFReader.h"
#include "platform/richtext/RTFWriter.h"
#include "platform/richtext/RichViewEdit.h"
#include "platform/richtext/TextWriter.h"

namespace {

using namespace plat;
using qdb::bench::NeedApplication;
using qdb::bench::Recipe;

// Each pass is one full round trip: the recipe is written to a string, read into an empty document
// and its items moved into a new hidden editor. The sheet, editor and document are created inside
// the loop without pausing the timer, so their setup and destruction count towards the time.
void BM_OursRTFWriteAndRead(benchmark::State& state) {
  NeedApplication();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string rtf = WriteRTF(Recipe().Document, Recipe().Style);
    TRVStyle sheet = Recipe().Style;
    TRichViewEdit hidden(sheet);
    TRVDocument read;
    // A failed read ends the process, since timing a half-read document would give a figure that
    // looks valid.
    if (!ReadRTF(std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()), read, hidden.Style())) std::abort();
    for (TRVItem& item : read.Items) {
      // An item that continues a paragraph is added with -1 instead of its own number:
      // NewParagraph with ParaNo 2 passes 2, a following item without NewParagraph passes -1. The
      // number is taken before the item is moved from.
      const int paraNo = item.NewParagraph ? item.ParaNo : -1;
      hidden.AddItem(std::move(item), paraNo);
    }
    benchmark::DoNotOptimize(hidden.ItemCount());
    bytes = rtf.size();
  }
  state.SetLabel(std::to_string(bytes / 1024) + " KB RTF");
}

// The editor is filled once before the loop, so only toHtml, setHtml and the short life of the
// second document are timed.
void BM_QtHtmlWriteAndRead(benchmark::State& state) {
  NeedApplication();
  TRVStyle sheet = Recipe().Style;
  TRichViewEdit shown(sheet);
  shown.resize(640, 480);
  shown.show();
  for (const TRVItem& item : Recipe().Document.Items) shown.AddItem(item, item.NewParagraph ? item.ParaNo : -1);
  shown.Format();
  for (auto _ : state) {
    const QString html = shown.document()->toHtml();
    QTextDocument read;
    read.setHtml(html);
    benchmark::DoNotOptimize(read.blockCount());
  }
}

void BM_SaveHTMLWithPictures(benchmark::State& state) {
  NeedApplication();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "richtext_export_bench";
  for (auto _ : state) {
    // The folder is emptied with the timer stopped, so every pass writes into an empty directory.
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    state.ResumeTiming();
    SaveHTML((folder / "recipe.html").string(), Recipe().Document, Recipe().Style, u"Рецепт", u"recipe", u"cp", rvsoImageSizes);
  }
  std::filesystem::remove_all(folder);
}

void BM_SaveText(benchmark::State& state) {
  NeedApplication();
  const std::string file = (std::filesystem::temp_directory_path() / "richtext_export_bench.txt").string();
  for (auto _ : state) SaveText(file, Recipe().Document, Recipe().Style, 80);
  std::filesystem::remove(file);
}

}  // namespace

BENCHMARK(BM_OursRTFWriteAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtHtmlWriteAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveHTMLWithPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveText)->Unit(benchmark::kMillisecond);
