// What a pasted picture that cannot be loaded costs in a book window: each paste runs
// in a child process of its own (a book window over a small book, the HTML pasted into
// the description, the window painted, the item left so that it is stored), which
// prints the CPU time of those steps and the process's peak resident memory. A stated
// size of 100000 x 100000, and the project's HTML file of pictures with sizes, may
// cost no more memory than twice the same tag at 100 x 100: no bitmap of the stated
// size is drawn or held while the picture's bytes have not come.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>

#include "app/bookwindow/BookForm.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "tests/app/bookwindow/ChildApplication.h"
#include "tests/app/bookwindow/LoggingBookFormHost.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/testbook/MakeTestBook.h"

namespace larderix::test {
namespace {

using qdb::test::ChildProcess;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long PeakResidentKB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

bool WaitForTree(TBookForm& Form) {
  const bool settled = QTest::qWaitFor([&] { return !Form.TreeChangeTimer->isActive(); }, 60000);
  QApplication::processEvents();
  return settled;
}

}  // namespace

// Pastes args[1] (HTML) into the description of the first item of the book at
// args[0], paints the window and leaves the item; prints "<CPU seconds> <peak KB>",
// or "failed" when a step did not come about.
QDB_CHILD_SCENARIO(PasteHtmlAndMeasure) {
  bool done = false;
  double cpu = 0;
  {
    const TChildApplication application;
    TLoggingBookFormHost host;
    TBookForm form(host);
    form.resize(900, 600);
    form.show();
    form.Open(args.at(0));
    QTreeWidgetItem* second = form.TreeView->topLevelItemCount() > 1 ? form.TreeView->topLevelItem(1) : nullptr;
    if (WaitForTree(form) && second != nullptr) {
      form.PageControl->setCurrentWidget(form.TabEdit);
      form.PageControl1->setCurrentWidget(form.SheetDescr);
      form.edDescr->setFocus();
      auto* mime = new QMimeData;
      mime->setHtml(QString::fromStdString(args.at(1)));
      QApplication::clipboard()->setMimeData(mime);
      const double start = CpuSeconds();
      form.edDescr->paste();
      form.grab();
      form.TreeView->setCurrentItem(second);
      done = WaitForTree(form) && form.TreeView->currentItem() == second;
      cpu = CpuSeconds() - start;
    }
    form.close();
  }
  if (done)
    std::cout << cpu << " " << PeakResidentKB() << std::endl;
  else
    std::cout << "failed" << std::endl;
  return 0;
}

namespace {

struct TPasteCost {
  double CpuSeconds = 0;
  long PeakKB = 0;
};

TPasteCost MeasurePaste(const std::string& BookPath, const std::string& Html) {
  ChildProcess child = ChildProcess::Start("PasteHtmlAndMeasure", {BookPath, Html});
  std::istringstream line(child.ReadLine(std::chrono::seconds(600)));
  EXPECT_EQ(child.Wait(), 0);
  TPasteCost cost;
  line >> cost.CpuSeconds >> cost.PeakKB;
  EXPECT_TRUE(line) << "the child's paste did not come about";
  return cost;
}

std::string Tag(const std::string& Size) {
  return "<p><img src=\"unreachable.png\" width=\"" + Size + "\" height=\"" + Size + "\"></p>";
}

std::string FileText(const std::string& Path) {
  std::ifstream file(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(PastedPlaceholderCost, AnUnloadablePictureOfAnyStatedSizeCostsWhatASmallOneDoes) {
  qdb::test::TempDir dir;
  const std::string book = dir.File("книга.lrx");
  {
    qdb::InitializeEngine();
    TTestBookOptions options;
    options.Recipes = 2;
    options.Sections = 0;
    options.SubSections = 0;
    MakeTestBook(book, options);
    qdb::FinalizeEngine();
  }
  const TPasteCost small = MeasurePaste(book, Tag("100"));
  const struct {
    const char* Name;
    std::string Html;
  } cases[] = {
      {"one tag of 100000 x 100000", Tag("100000")},
      {"images-with-sizes.html",
       FileText(QDB_TESTS_DIR "/platform/richtext/data/html/images-with-sizes.html")},
  };
  std::cout << "100 x 100: " << small.CpuSeconds << " s CPU, peak " << small.PeakKB << " KB" << std::endl;
  for (const auto& c : cases) {
    ASSERT_FALSE(c.Html.empty()) << c.Name;
    const TPasteCost cost = MeasurePaste(book, c.Html);
    std::cout << c.Name << ": " << cost.CpuSeconds << " s CPU, peak " << cost.PeakKB << " KB" << std::endl;
    EXPECT_LE(cost.PeakKB, 2 * small.PeakKB) << c.Name;
  }
}

}  // namespace
}  // namespace larderix::test
