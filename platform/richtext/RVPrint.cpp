#include "platform/richtext/RVPrint.h"

#include <algorithm>
#include <cstdio>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCursor>

#include "platform/os/FileHandle.h"
#include "platform/os/ReplaceFile.h"
#include "platform/richtext/RVTextDocumentBuilder.h"
#include "platform/richtext/RVTextFormats.h"
#include "platform/richtext/RichView.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

namespace plat {
namespace {

constexpr double LayoutDPI = 96;
double MMToPixels(double MM) { return MM / 25.4 * LayoutDPI; }

constexpr const char* NoPrinterText =
    "Ошибка печати: в системе не установлен ни один принтер. Выберите в окне печати печать в файл PDF.";

}  // namespace

TRVPrint::TRVPrint() = default;
TRVPrint::~TRVPrint() = default;

QSizeF TRVPrint::PageSizeMM() const {
  return Printer ? Printer->pageLayout().fullRect(QPageLayout::Millimeter).size() : QSizeF(210, 297);
}

int TRVPrint::FormatPages() {
  FDocument.reset();
  FPagesCount = 0;
  if (!FSource) return 0;
  const QSizeF mm = PageSizeMM();
  FPage = QSizeF(MMToPixels(mm.width()), MMToPixels(mm.height()));
  FContent = QRectF(MMToPixels(LeftMarginMM), MMToPixels(TopMarginMM), FPage.width() - MMToPixels(LeftMarginMM + RightMarginMM),
                    FPage.height() - MMToPixels(TopMarginMM + BottomMarginMM));
  if (FContent.width() < 1 || FContent.height() < 1) return 0;
  FDocument = std::make_unique<QTextDocument>();
  FDocument->setUndoRedoEnabled(false);
  FDocument->setDocumentMargin(0);
  FDocument->setDefaultFont(FSource->document()->defaultFont());
  FDocument->documentLayout()->registerHandler(RVObjectType, new TRVObjectPainter(FDocument.get()));
  QTextCursor cursor(FDocument.get());
  BuildTextDocument(cursor, FSource->Document(), FSource->Style());
  FDocument->setPageSize(FContent.size());
  FPagesCount = FDocument->pageCount();
  return FPagesCount;
}

void TRVPrint::DrawPageAt(QPainter& Painter, int PageNo) const {
  if (!FDocument || PageNo < 1 || PageNo > FPagesCount) return;
  Painter.save();
  Painter.translate(FContent.topLeft());
  Painter.setClipRect(QRectF(QPointF(0, 0), FContent.size()));
  const QRectF shown(0, (PageNo - 1) * FContent.height(), FContent.width(), FContent.height());
  Painter.translate(0, -shown.top());
  QAbstractTextDocumentLayout::PaintContext context;
  // Lines that only touch the page's edges belong to the neighbouring page; a PDF
  // would keep their text although the clip hides it.
  context.clip = shown.adjusted(0, 0.5, 0, -0.5);  // wider than the layout's rounding
  context.palette.setColor(QPalette::Text, Qt::black);
  FDocument->documentLayout()->draw(&Painter, context);
  Painter.restore();
}

void TRVPrint::DrawPage(QPainter& Painter, int PageNo, const QRectF& Target) const {
  if (FPage.isEmpty()) return;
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
  FirstPage = std::max(FirstPage, 1);
  LastPage = std::min(LastPage, FPagesCount);
  if (FirstPage > LastPage) return;
  Printer->setDocName(QString::fromStdU16String(Title));
  Printer->setCopyCount(1);
  Printer->setFullPage(true);
  std::vector<int> pages;
  const int copies = std::max(Copies, 1);
  if (Collate) {
    for (int c = 0; c < copies; ++c)
      for (int p = FirstPage; p <= LastPage; ++p) pages.push_back(p);
  } else {
    for (int p = FirstPage; p <= LastPage; ++p) pages.insert(pages.end(), std::size_t(copies), p);
  }
  if (Printer->outputFormat() == QPrinter::PdfFormat) return PrintToPdfFile(pages);
  if (Printer->printerName().isEmpty()) throw Exception(NoPrinterText);
  if (!DrawPages(pages))
    throw Exception(Format("Ошибка печати: принтер \"%s\" не принял задание", {Printer->printerName().toStdString()}));
}

bool TRVPrint::DrawPages(const std::vector<int>& Pages) {
  QPainter painter;
  if (!painter.begin(Printer)) return false;
  const double scale = Printer->resolution() / LayoutDPI;
  for (std::size_t i = 0; i < Pages.size(); ++i) {
    if (i > 0) Printer->newPage();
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
  const std::string written = targetName + ".tmp";
  const auto fail = [&](const std::string& Reason) {
    std::remove(written.c_str());
    throw Exception(Format("Ошибка печати: не удалось записать файл \"%s\": %s", {targetName, Reason}));
  };
  // Qt's printer does not say why it cannot write a file: making it first tells.
  TFileHandle probe;
  if (const TSysResult made = probe.Open(written, TFileAccess::ReadWrite, TFileCreation::CreateAlways); !made.Ok())
    fail(made.ErrorMessage());
  (void)probe.Close();
  Printer->setOutputFileName(QString::fromStdString(written));
  const bool drawn = DrawPages(Pages);
  Printer->setOutputFileName(target);
  if (!drawn) fail("ошибка записи PDF");
  if (const TSysResult replaced = ReplaceFile(written, targetName); !replaced.Ok()) fail(replaced.ErrorMessage());
}

}  // namespace plat
