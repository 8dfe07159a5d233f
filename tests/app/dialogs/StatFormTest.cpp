/*
 * Tests the statistics window, which shows counts gathered beforehand in a TBookStatistics. Rows
 * are counted first, then Fill turns the totals into texts, names and values in two labels whose
 * lines match one to one.
 */
#include "app/dialogs/StatForm.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "app/bookstore/BookItemTypes.h"
#include "app/bookwindow/BookStatistics.h"
#include "tests/app/dialogs/WhenModal.h"

namespace larderix {
namespace {

TEST(StatFormTest, TheCountsShowOneLineEachWithoutStrayMarks) {
  TBookStatistics statistics;
  for (int i = 0; i < 3; ++i) statistics.CountRow(biSection, 0);
  // Seven recipes, but mark 7 has no line of its own: the shown values 2, 1, 0, 0, 3 add up to 6,
  // while the total still says 7.
  for (int mark : {0, 0, 1, 4, 4, 4, 7}) statistics.CountRow(biRecipe, mark);
  TStatForm form;
  form.Fill(statistics);
  EXPECT_EQ(form.windowTitle(), "Статистика");
  EXPECT_EQ(form.Number1->text(), "3");
  EXPECT_EQ(form.Number2->text(), "7");
  EXPECT_EQ(form.MarkNames->text(), "Не опробовано\nНадо попробовать\nНе очень\nНормально\nСупер");
  EXPECT_EQ(form.MarkValues->text(), "2\n1\n0\n0\n3");
  EXPECT_TRUE(form.MarkNames->alignment() & Qt::AlignRight);
  EXPECT_TRUE(form.MarkValues->alignment() & Qt::AlignRight);
  QStringList labels;
  for (const QLabel* label : form.findChildren<QLabel*>()) labels << label->text();
  for (const char* text : {"Разделов", "Рецептов", "Статистика по оценкам: "})
    EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
  EXPECT_EQ(form.CloseButton->text(), "Закрыть");
  test::WhenModal<TStatForm>([](TStatForm& shown) { shown.CloseButton->click(); });
  form.exec();
  EXPECT_FALSE(form.isVisible());
}

TEST(StatFormTest, LinesEndingInLineFeedAndReturnBecomeLines) {
  // The pair of line feed and return ends a line. The last pair is dropped, but two in a row keep
  // the empty line between them.
  EXPECT_EQ(TStatForm::ShownLines("a\n\rb\n\r"), "a\nb");
  EXPECT_EQ(TStatForm::ShownLines("a\n\r\n\rb"), "a\n\nb");
  EXPECT_EQ(TStatForm::ShownLines(""), "");
}

}  // namespace
}  // namespace larderix
