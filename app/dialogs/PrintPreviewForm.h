#pragma once
// TPrintPreviewForm: "Предварительный просмотр" of the pages a TRVPrint formatted,
// one whole page at a time. The scroll bar and the mouse wheel (a page per five
// notches) turn the pages, and the status bar names the page shown. "Печать" closes
// it with Accepted (the caller then prints), "Закрыть" with Rejected.

#include <QDialog>

class QPushButton;
class QScrollBar;
class QStatusBar;

namespace plat {
class TRVPrint;
class TRVPrintPreview;
}  // namespace plat

namespace larderix {

class TPrintPreviewForm : public QDialog {
  Q_OBJECT

public:
  TPrintPreviewForm(plat::TRVPrint& Print, QWidget* Parent = nullptr);

  QPushButton* btnPrint;
  QPushButton* btnClose;
  plat::TRVPrintPreview* RVPrintPreview;
  QScrollBar* ScrollBar;
  QStatusBar* StatusBar;

protected:
  // Each showing starts at the first page, as its activation does.
  void showEvent(QShowEvent* Event) override;

private:
  // Shows the first page, the scroll bar over every page.
  void FormActivate();
  void ScrollBarChange(int Position);
  void btnCloseClick();
};

}  // namespace larderix
