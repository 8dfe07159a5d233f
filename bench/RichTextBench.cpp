// A recipe of 200 paragraphs (styles, links, a list, a table) with five pictures of
// about 100 KB (JPEG and PNG) through the rich-text pack: its stream loaded into a
// shown editor, laid out at 600 pixels and saved; beside it Qt's own path for the same
// QTextDocument: toHtml, setHtml into a new document (pictures as resources) and
// layout. Each step is timed alone. Also a 1 KB body loaded into a hidden editor and
// searched, as the book-wide search does for every recipe.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTextDocument>

#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RVFWriter.h"
#include "bench/support/RichTextRecipe.h"
#include "platform/richtext/RichViewEdit.h"

namespace {

using namespace plat;
using qdb::bench::NeedApplication;
using qdb::bench::Recipe;

// A shown editor holding the recipe.
struct TShownEditor {
  TRVStyle Style = Recipe().Style;
  TRichViewEdit Editor{Style};
  TShownEditor() {
    Editor.resize(640, 480);
    Editor.show();
  }
  void Load() {
    TByteArrayStream stream(Recipe().Stream);
    if (!Editor.LoadRVFFromStream(stream)) std::abort();
    Editor.Format();
  }
  void LayOut() {
    Editor.document()->setTextWidth(600);
    benchmark::DoNotOptimize(Editor.document()->size());
  }
};

void BM_OursLoad(benchmark::State& state) {
  NeedApplication();
  for (auto _ : state) {
    state.PauseTiming();
    TShownEditor shown;
    state.ResumeTiming();
    shown.Load();
  }
  state.SetLabel(std::to_string(Recipe().Stream.size() / 1024) + " KB stream");
}

void BM_OursLayout(benchmark::State& state) {
  NeedApplication();
  for (auto _ : state) {
    state.PauseTiming();
    TShownEditor shown;
    shown.Load();
    state.ResumeTiming();
    shown.LayOut();
  }
}

void BM_OursSave(benchmark::State& state) {
  NeedApplication();
  for (auto _ : state) {
    state.PauseTiming();
    TShownEditor shown;
    shown.Load();
    shown.LayOut();
    state.ResumeTiming();
    TByteArrayStream out;  // the model is read back from the shown document first
    shown.Editor.SaveRVFToStream(out, false);
    benchmark::DoNotOptimize(out.Bytes().size());
  }
}

// Qt's HTML path over the very QTextDocument the editor shows.
void BM_QtToHtml(benchmark::State& state) {
  NeedApplication();
  TShownEditor shown;
  shown.Load();
  for (auto _ : state) benchmark::DoNotOptimize(shown.Editor.document()->toHtml().size());
}

QTextDocument* HtmlDocument(const QString& Html) {
  auto* doc = new QTextDocument;
  int n = 0;
  for (const TRVItem& item : Recipe().Document.Items)
    if (item.Kind == TRVItemKind::Picture)
      doc->addResource(QTextDocument::ImageResource, QUrl("picture" + QString::number(n++)),
                       item.Picture.Graphic->Image());
  doc->setHtml(Html);
  return doc;
}

QString RecipeHtml() {
  TShownEditor shown;
  shown.Load();
  QString html = shown.Editor.document()->toHtml();
  return html;
}

void BM_QtSetHtml(benchmark::State& state) {
  NeedApplication();
  QString html = RecipeHtml();
  for (auto _ : state) {
    std::unique_ptr<QTextDocument> doc(HtmlDocument(html));
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
}

void BM_QtLayout(benchmark::State& state) {
  NeedApplication();
  QString html = RecipeHtml();
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<QTextDocument> doc(HtmlDocument(html));
    state.ResumeTiming();
    doc->setTextWidth(600);
    benchmark::DoNotOptimize(doc->size());
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
}

// About 1 KB of body, loaded into a hidden editor and searched for a word it lacks.
void BM_HiddenLoadAndSearch(benchmark::State& state) {
  NeedApplication();
  TRVStyle style;
  TRVDocument body;
  for (int p = 0; p < 8; ++p) body.Add(TRVItem::MakeText(p % 3, u"Мелко нарезать лук и обжарить до золотистого цвета", 0), 0);
  std::vector<std::uint8_t> bytes = WriteRVF(body, style, 0);
  QByteArray stream(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  TRichViewEdit hidden(style);
  for (auto _ : state) {
    TByteArrayStream in(stream);
    hidden.LoadRVFFromStream(in);
    benchmark::DoNotOptimize(hidden.SearchText(u"чеснок", rvsroDown));
  }
  state.SetLabel(std::to_string(bytes.size()) + " bytes");
}

BENCHMARK(BM_OursLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtToHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSetHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HiddenLoadAndSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
