#pragma once
// TRVPrintPreview: shows the pages a TRVPrint formatted, one whole page at a time,
// centred on grey. The mouse wheel turns the pages, one page per MouseWheelStep notches.

#include <QWidget>

namespace plat {

class TRVPrint;

class TRVPrintPreview : public QWidget {
  Q_OBJECT

public:
  explicit TRVPrintPreview(QWidget* Parent = nullptr);

  void SetRVPrint(TRVPrint* Print) { FPrint = Print; update(); }
  void First() { SetPageNo(1); }
  int PageNo() const { return FPageNo; }
  void SetPageNo(int PageNo);
  int PageCount() const;
  int MouseWheelStep = 5;

signals:
  void PageChanged(int PageNo);

protected:
  void paintEvent(QPaintEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;

private:
  TRVPrint* FPrint = nullptr;
  int FPageNo = 1;
  int FWheelDelta = 0;  // eighths of a degree not yet turned into pages
};

}  // namespace plat
