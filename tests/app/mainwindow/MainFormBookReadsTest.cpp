// The main window's search, statistics, printing and export commands: enabled with a
// book window, and carried out by the active one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "app/bookwindow/BookForm.h"
#include "app/dialogs/ErrorBox.h"
#include "app/dialogs/SearchForm.h"
#include "app/dialogs/StatForm.h"
#include "tests/app/dialogs/WhenModal.h"
#include "tests/app/mainwindow/MainFormFixture.h"

namespace larderix::test {
namespace {

const char* const kReadCommands[] = {"actSearchRecipes", "actShowStatistics", "actPrint",    "actPrintPreview",
                                     "actExportHtml",    "actExportRtf",      "actExportTxt"};

TEST(MainFormBookReadsTest, TheCommandsFollowTheActiveBookWindow) {
  MainFormFixture fixture;
  fixture.Form().UpdateActions();
  for (const char* name : kReadCommands) EXPECT_FALSE(fixture.Act(name).isEnabled()) << name;
  EXPECT_EQ(fixture.Act("actSearchRecipes").shortcut(), QKeySequence(Qt::Key_F7));

  const std::string path = fixture.Folder().File("book.lrx");
  MakeSmallBook(path);
  fixture.Form().LoadFile(path);
  fixture.Form().UpdateActions();
  for (const char* name : kReadCommands) EXPECT_TRUE(fixture.Act(name).isEnabled()) << name;
  TBookForm& form = *fixture.Form().FrameOrder().front();

  // The search dialog is made once: the second search finds it as the first left it.
  TSearchForm* dialog = nullptr;
  WhenModal<TSearchForm>([&](TSearchForm& Search) {
    dialog = &Search;
    EXPECT_EQ(Search.windowTitle(), "Поиск рецептов");
    Search.SearchTextEdit->setText(QStringLiteral("  "));
    Search.SearchTypeCombo->setCurrentIndex(1);
    Search.StartButton->click();
  });
  fixture.Act("actSearchRecipes").trigger();
  EXPECT_EQ(form.SearchResults->topLevelItemCount(), 3);
  EXPECT_EQ(form.PageControl->currentWidget(), form.TabSearch);

  WhenModal<TSearchForm>([&](TSearchForm& Search) {
    EXPECT_EQ(&Search, dialog);
    EXPECT_EQ(Search.SearchTextEdit->text(), "  ");
    Search.SearchTypeCombo->setCurrentIndex(2);
    Search.StartButton->click();
  });
  BoxRecorder boxes;
  // The commands, refused while the search ran, come back once it is over.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.Act("actSearchRecipes").isEnabled(); }, 2000));
  fixture.Act("actSearchRecipes").trigger();
  EXPECT_EQ(boxes.Boxes, std::vector<std::string>{std::string(ApplicationTitle) + "|Ничего не найдено по вашему запросу|1"});

  ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.Act("actShowStatistics").isEnabled(); }, 2000));
  std::string counts;
  WhenModal<TStatForm>([&](TStatForm& Statistics) {
    counts = (Statistics.Number1->text() + " " + Statistics.Number2->text()).toStdString();
    Statistics.CloseButton->click();
  });
  fixture.Act("actShowStatistics").trigger();
  EXPECT_EQ(counts, "1 3");
}

}  // namespace
}  // namespace larderix::test
