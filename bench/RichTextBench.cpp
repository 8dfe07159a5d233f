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
#include "platform/richtext/RichViewEdit.h"

namespace {

using namespace plat;

void NeedApplication() {
  static std::unique_ptr<QApplication> application;
  static int argc = 1;
  static char name[] = "richtext_bench";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  application = std::make_unique<QApplication>(argc, argv);
}

// A noisy picture, so that it stays near 100 KB once compressed.
std::shared_ptr<const TGraphic> NoisePicture(TGraphicFormat Format, int Side, std::mt19937& Random) {
  QImage image(Side, Side, QImage::Format_RGB32);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) image.setPixel(x, y, Random() & 0xFFFFFF);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, Format == TGraphicFormat::gfJPEG ? "jpeg" : "png", 90);
  return std::make_shared<const TGraphic>(Format, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), Side, Side);
}

struct TRecipe {
  TRVStyle Style;
  TRVDocument Document;
  QByteArray Stream;
};

const TRecipe& Recipe() {
  static const TRecipe recipe = [] {
    TRecipe r;
    TRVListInfo& list = r.Style.ListStyles.Add();
    list.Levels.push_back({});
    std::mt19937 random(20261212);
    const std::u16string words[] = {u"мука ", u"соль ", u"сахар ", u"масло ", u"вода ", u"перец "};
    for (int p = 0; p < 200; ++p) {
      int para = p % 9 == 0 ? 1 : 0;
      if (p % 20 == 5) {
        TRVItem marker;
        marker.Kind = TRVItemKind::ListMarker;
        r.Document.Add(marker, para);
        para = -1;
      }
      for (int run = 0; run < 4; ++run) {
        std::u16string text;
        for (int w = 0; w < 5; ++w) text += words[random() % 6];
        TRVItem item = TRVItem::MakeText(run % 4, text, 0);
        if (run == 3 && p % 10 == 0) {
          item.StyleNo = 4;
          item.Tag = u"recipe:" + std::u16string(1, char16_t(u'1' + p % 9));
        }
        r.Document.Add(item, run == 0 ? para : -1);
      }
      if (p % 40 == 20) {
        TRVItem picture;
        picture.Kind = TRVItemKind::Picture;
        picture.Picture.Graphic = p % 80 == 20 ? NoisePicture(TGraphicFormat::gfPNG, 180, random)
                                               : NoisePicture(TGraphicFormat::gfJPEG, 300, random);
        r.Document.Add(picture, -1);
      }
      if (p == 100) {
        TRVItem table;
        table.Kind = TRVItemKind::Table;
        table.Table = TRVTableHolder(std::make_unique<TRVTable>(4, 3));
        for (int c = 0; c < 9; ++c) table.Table->Cell(c / 3, c % 3).Document.Items[0].Text = words[c % 6];
        r.Document.Add(table, 0);
      }
    }
    std::vector<std::uint8_t> bytes = WriteRVF(r.Document, r.Style, 0);
    r.Stream = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return r;
  }();
  return recipe;
}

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
