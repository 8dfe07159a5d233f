/*
 * Lays a document out as pages and paints them to a printer, a PDF file or a rectangle of a given
 * painter. FormatPages must run first: it builds a separate text document, and a later change of
 * source, margins or paper shows only after another call. Printing turns range, copies and
 * collation into a flat list of page numbers, which one loop paints for either device. Layout is
 * in pixels of 96 to the inch; a device's resolution enters only as a painter scale.
 */
#include "platform/richtext/RVPrint.h"

#include <algorithm>
#include <cstdint>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>

#include "platform/os/ReplaceFile.h"
#include "platform/os/WriteFailureReason.h"
#include "platform/richtext/RVTextDocumentBuilder.h"
#include "platform/richtext/RVTextFormats.h"
#include "platform/richtext/RichView.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

namespace plat {
namespace {

constexpr double LayoutDPI = 96;
// A width of 210 mm gives 210 / 25.4 * 96, about 793.7 pixels.
double MMToPixels(double MM) { return MM / 25.4 * LayoutDPI; }

constexpr const char* NoPrinterText =
    "Ошибка печати: в системе не установлен ни один принтер. Выберите в окне печати печать в файл PDF.";

}  // namespace

TRVPrint::TRVPrint() = default;
TRVPrint::~TRVPrint() = default;

QSizeF TRVPrint::PageSizeMM() const {
  // Without a printer the pages are laid out for upright A4.
  return Printer ? Printer->pageLayout().fullRect(QPageLayout::Millimeter).size() : QSizeF(210, 297);
}

int TRVPrint::FormatPages() {
  // Cleared first, so that after an early return there are no pages and DrawPageAt draws nothing.
  FDocument.reset();
  FPagesCount = 0;
  if (!FSource) return 0;
  const QSizeF mm = PageSizeMM();
  FPage = QSizeF(MMToPixels(mm.width()), MMToPixels(mm.height()));
  FContent = QRectF(MMToPixels(LeftMarginMM), MMToPixels(TopMarginMM), FPage.width() - MMToPixels(LeftMarginMM + RightMarginMM),
                    FPage.height() - MMToPixels(TopMarginMM + BottomMarginMM));
  // Margins that use up the paper give no pages, but FPage is already set, so DrawPage still
  // paints a blank sheet.
  if (FContent.width() < 1 || FContent.height() < 1) return 0;
  FDocument = std::make_unique<QTextDocument>();
  FDocument->setUndoRedoEnabled(false);
  // FContent already leaves out the margins; Qt's own document margin would indent the text a
  // second time.
  FDocument->setDocumentMargin(0);
  FDocument->setDefaultFont(FSource->document()->defaultFont());
  // Registered before the content goes in, because the layout asks the handler for the size of
  // each embedded object.
  FDocument->documentLayout()->registerHandler(RVObjectType, new TRVObjectPainter(FDocument.get()));
  QTextCursor cursor(FDocument.get());
  BuildTextDocument(cursor, FSource->Document(), FSource->Style());
  // The layout's page is the content area alone, and DrawPageAt relies on its height to find a
  // page.
  FDocument->setPageSize(FContent.size());
  FPagesCount = FDocument->pageCount();
  return FPagesCount;
}

void TRVPrint::DrawPageAt(QPainter& Painter, int PageNo) const {
  if (!FDocument || PageNo < 1 || PageNo > FPagesCount) return;
  Painter.save();
  Painter.translate(FContent.topLeft());
  Painter.setClipRect(QRectF(QPointF(0, 0), FContent.size()));
  // Pages lie one under another in the layout: with a content height of 900, page 3 spans 1800 to
  // 2700, and the shift by -1800 brings it to the top.
  const QRectF shown(0, (PageNo - 1) * FContent.height(), FContent.width(), FContent.height());
  Painter.translate(0, -shown.top());
  QAbstractTextDocumentLayout::PaintContext context;
  // Lines that only touch the page's edges belong to the neighbouring page; a PDF
  // would keep their text although the clip hides it.
  context.clip = shown.adjusted(0, 0.5, 0, -0.5);  // wider than the layout's rounding
  // The default palette follows the desktop theme, where a light text colour would hardly show on
  // paper.
  context.palette.setColor(QPalette::Text, Qt::black);
  FDocument->documentLayout()->draw(&Painter, context);
  Painter.restore();
}

void TRVPrint::DrawPage(QPainter& Painter, int PageNo, const QRectF& Target) const {
  if (FPage.isEmpty()) return;
  // The smaller ratio keeps the whole page inside Target: 800 by 1000 into 400 by 400 takes 0.4
  // and covers 320 by 400 from the top left.
  const double scale = std::min(Target.width() / FPage.width(), Target.height() / FPage.height());
  Painter.save();
  Painter.translate(Target.topLeft());
  Painter.scale(scale, scale);
  Painter.fillRect(QRectF(QPointF(0, 0), FPage), Qt::white);
  DrawPageAt(Painter, PageNo);
  Painter.restore();
}

void TRVPrint::Print(const std::u16string& Title, int Copies, bool Collate) {
  PrintPages(1, FPagesCount, Title, Copies, Collate);
}

void TRVPrint::PrintPages(int FirstPage, int LastPage, const std::u16string& Title, int Copies, bool Collate) {
  if (!Printer || !FDocument) return;
  // With 5 pages, a range of 0 to 9 becomes 1 to 5, and 7 to 9 becomes 7 to 5, which prints
  // nothing.
  FirstPage = std::max(FirstPage, 1);
  LastPage = std::min(LastPage, FPagesCount);
  if (FirstPage > LastPage) return;
  Printer->setDocName(QString::fromStdU16String(Title));
  // The page list already repeats the pages, so a copy count left on the printer would multiply
  // them.
  Printer->setCopyCount(1);
  // Puts the origin at the paper's corner, since FContent brings the margins itself.
  Printer->setFullPage(true);
  std::vector<int> pages;
  const int copies = std::max(Copies, 1);
  // Two copies of pages 1 to 2 give 1, 2, 1, 2 when collated, else 1, 1, 2, 2.
  if (Collate) {
    for (int c = 0; c < copies; ++c)
      for (int p = FirstPage; p <= LastPage; ++p) pages.push_back(p);
  } else {
    for (int p = FirstPage; p <= LastPage; ++p) pages.insert(pages.end(), std::size_t(copies), p);
  }
  if (Printer->outputFormat() == QPrinter::PdfFormat) return PrintToPdfFile(pages);
  if (Printer->printerName().isEmpty()) throw Exception(NoPrinterText);
  if (!DrawPages(*Printer, pages))
    throw Exception(Format("Ошибка печати: принтер \"%s\" не принял задание", {Printer->printerName().toStdString()}));
}

bool TRVPrint::DrawPages(QPagedPaintDevice& Device, const std::vector<int>& Pages) {
  QPainter painter;
  if (!painter.begin(&Device)) return false;
  // At 600 dots per inch the scale is 600 / 96 = 6.25.
  const double scale = Device.logicalDpiX() / LayoutDPI;
  for (std::size_t i = 0; i < Pages.size(); ++i) {
    // The device starts with a page open, so a call before the first would leave a blank sheet.
    if (i > 0) Device.newPage();
    painter.save();
    painter.scale(scale, scale);
    DrawPageAt(painter, Pages[i]);
    painter.restore();
  }
  return painter.end();
}

void TRVPrint::PrintToPdfFile(const std::vector<int>& Pages) {
  const QString target = Printer->outputFileName();
  // Qt's printer falls back to PDF with no file when the system has no printer.
  if (target.isEmpty()) throw Exception(NoPrinterText);
  const std::string targetName = target.toStdString();
  const auto fail = [&](const std::string& Reason) {
    throw Exception(Format("Ошибка печати: не удалось записать файл \"%s\": %s", {targetName, Reason}));
  };
  // Qt's PDF writer does not report a write that failed: the document is made in
  // memory, and the file layer writes it, checks every write and the sync, and only
  // then puts it in the old file's place.
  QByteArray document;
  {
    QBuffer buffer(&document);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(Printer->docName());
    writer.setCreator(Printer->creator());
    writer.setResolution(Printer->resolution());
    // Empty margins put the origin at the paper's corner, as setFullPage does for the printer.
    writer.setPageLayout(QPageLayout(Printer->pageLayout().pageSize(), Printer->pageLayout().orientation(), {}));
    if (!DrawPages(writer, Pages)) fail("ошибка записи PDF");
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(document.constData());
  if (const TSysResult written = ReplaceFile(targetName, {bytes, std::size_t(document.size())}); !written.Ok())
    fail(WriteFailureReason(written.ErrorCode()));
}

}  // namespace plat
