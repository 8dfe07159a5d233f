// The work timer leaves out the time during which modal windows stood open, however
// they nest, and counts the time of a window that is not modal (a progress window).
#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>

#include "app/progress/WorkTimer.h"
#include "tests/app/dialogs/WhenModal.h"
#include "tests/support/ManualClock.h"

namespace larderix::test {
namespace {

TEST(WorkTimerTest, ModalWindowsTimeIsLeftOut) {
  qdb::test::ManualClock clock;
  clock.Now = 1000;
  const TWorkTimer work;
  clock.Now += 500;
  // A question that asks another before it is answered: 30 s in all.
  WhenModal<QMessageBox>([&](QMessageBox& Outer) {
    clock.Now += 10000;
    WhenModal<QDialog>(
        [&](QDialog& Inner) {
          clock.Now += 20000;
          Inner.accept();
        },
        [&](const QDialog& Inner) { return &Inner != &Outer; });
    QDialog inner(&Outer);
    inner.exec();
    Outer.accept();
  });
  QMessageBox question(QMessageBox::Question, "Ларедикс", "Продолжить?", QMessageBox::Ok);
  question.exec();
  clock.Now += 250;
  // A window that is not modal is the program's own time.
  QDialog progress;
  progress.show();
  clock.Now += 100;
  progress.hide();
  EXPECT_EQ(work.ElapsedMS(), 850u);
}

}  // namespace
}  // namespace larderix::test
