#pragma once
// The recipe the rich-text benchmarks time: 200 paragraphs (styles, links, a list, a
// table) with five pictures of about 100 KB (JPEG and PNG), its sheet and its stream;
// and the one QApplication they need, on the offscreen platform.

#include <cstdlib>
#include <memory>
#include <random>

#include <QApplication>
#include <QBuffer>
#include <QImage>

#include "platform/richtext/RVFWriter.h"

namespace qdb::bench {

using namespace plat;

inline void NeedApplication() {
  static int argc = 1;
  static char name[] = "richtext_bench";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Kept to the end of the process: destroyed among the exit handlers, after Qt's own
  // globals, it would crash.
  new QApplication(argc, argv);
}

// A noisy picture, so that it stays near 100 KB once compressed.
inline std::shared_ptr<const plat::TGraphic> NoisePicture(TGraphicFormat Format, int Side, std::mt19937& Random) {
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

inline const TRecipe& Recipe() {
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

}  // namespace qdb::bench
