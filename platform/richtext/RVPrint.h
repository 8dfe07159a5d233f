#pragma once
// TRVPrint: a view's document laid out on the pages of a printer and printed. The
// document is laid out at 96 pixels per inch on the page less its margins, with its
// page breaks, pictures, list markers and tables, and drawn scaled to the printer's
// resolution. Copies and their collation are made here, page by page, so that every
// printer (a PDF file included) gives them.

#include <memory>
#include <string>
#include <vector>

#include <QPrinter>
#include <QTextDocument>

namespace plat {

class TCustomRichView;

class TRVPrint {
public:
  TRVPrint();
  ~TRVPrint();

  double LeftMarginMM = 20, TopMarginMM = 20, RightMarginMM = 20, BottomMarginMM = 20;
  // The printer pages are formatted for and printed on; the caller owns it.
  QPrinter* Printer = nullptr;

  void AssignSource(TCustomRichView& Source) { FSource = &Source; }
  // Lays the source's document out on the printer's page; the page count.
  int FormatPages();
  int PagesCount() const { return FPagesCount; }

  // Raise Exception with the reason when the printer cannot print: none is installed,
  // the printer refused the job, or the PDF file cannot be written. A PDF file is
  // written beside its name and renamed over it once whole, so that a failure leaves
  // an older file of that name as it was.
  void Print(const std::u16string& Title, int Copies, bool Collate);
  void PrintPages(int FirstPage, int LastPage, const std::u16string& Title, int Copies, bool Collate);

  // Draws page PageNo (from 1) whole into Target (any device), scaled to fit it.
  void DrawPage(QPainter& Painter, int PageNo, const QRectF& Target) const;
  // The page's size in millimetres.
  QSizeF PageSizeMM() const;

private:
  void DrawPageAt(QPainter& Painter, int PageNo) const;  // in 96 dpi page coordinates
  // Draws Pages on Device (the printer, or a PDF writer); false when it did not start
  // or did not finish.
  bool DrawPages(QPagedPaintDevice& Device, const std::vector<int>& Pages);
  void PrintToPdfFile(const std::vector<int>& Pages);

  TCustomRichView* FSource = nullptr;
  std::unique_ptr<QTextDocument> FDocument;
  QSizeF FPage;     // 96 dpi pixels
  QRectF FContent;  // within FPage
  int FPagesCount = 0;
};

}  // namespace plat
