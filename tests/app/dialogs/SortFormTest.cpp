/*
 * Tests the sort dialog: its texts and first choices, then both ways of ending it. The dialog
 * itself sorts nothing here; it answers with Accepted or Rejected and leaves the scope and the
 * order in its controls, where the caller reads them after exec has returned.
 */
#include "app/dialogs/SortForm.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "tests/app/dialogs/WhenModal.h"

namespace larderix {
namespace {

TEST(SortFormTest, TextsAndFirstChoices) {
  TSortForm form;
  QStringList scopes;
  for (int i = 0; i < form.ComboBox1->count(); ++i) scopes << form.ComboBox1->itemText(i);
  EXPECT_EQ(scopes, QStringList({"Все разделы", "Только текущий раздел", "Текущий раздел и подразделы"}));
  EXPECT_EQ(form.ComboBox1->currentIndex(), 0);
  EXPECT_EQ(form.RadioButton1->text(), "По названию, затем по оценке");
  EXPECT_EQ(form.RadioButton2->text(), "По оценке, затем по названию");
  EXPECT_TRUE(form.RadioButton1->isChecked());
  EXPECT_FALSE(form.RadioButton2->isChecked());
  EXPECT_EQ(form.RadioButton1->parentWidget()->property("title").toString(), "Порядок сортировки");
  EXPECT_EQ(form.OkButton->text(), "OK");
  EXPECT_TRUE(form.OkButton->isDefault());
  EXPECT_EQ(form.CancelButton->text(), "Отмена");
  QStringList labels;
  for (const QLabel* label : form.findChildren<QLabel*>()) labels << label->text();
  EXPECT_TRUE(labels.contains("Сортировать"));
}

TEST(SortFormTest, TheButtonsAnswerAndTheChoicesStayForTheCaller) {
  for (const bool confirm : {true, false}) {
    // A new form for each round, so that the choices checked below were made in this round.
    TSortForm form;
    test::WhenModal<TSortForm>([&](TSortForm& shown) {
      shown.ComboBox1->setCurrentIndex(2);
      shown.RadioButton2->click();
      (confirm ? shown.OkButton : shown.CancelButton)->click();
    });
    EXPECT_EQ(form.exec(), confirm ? QDialog::Accepted : QDialog::Rejected);
    // The choices stay after Cancel as well, so a caller has to look at the answer before using
    // them.
    EXPECT_EQ(form.ComboBox1->currentIndex(), 2);
    EXPECT_TRUE(form.RadioButton2->isChecked());
    EXPECT_FALSE(form.RadioButton1->isChecked());
  }
}

}  // namespace
}  // namespace larderix
