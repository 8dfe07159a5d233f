/*
 * Tests the search dialog: its texts and first choices, the values it derives from its controls,
 * and its reuse over several showings. The scope is a sum of bits from the check boxes, the search
 * type comes from the position in the combo box, and the text is handed over as typed. The last
 * test keeps one form and runs it again and again, as focus and text must be right at each
 * showing.
 */
#include "app/dialogs/SearchForm.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/app/dialogs/WhenModal.h"

namespace larderix {
namespace {

// Types Text key by key (QTest's key clicks take Latin-1 only).
void TypeText(QWidget* Target, const QString& Text) {
  // Sends the press events directly, with the character as the event's text, which is what a line
  // edit inserts; the key code plays no part.
  for (const QChar c : Text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(Target, &press);
  }
}

TEST(SearchFormTest, TextsAndFirstChoices) {
  TSearchForm form;
  EXPECT_EQ(form.windowTitle(), "Поиск рецептов");
  QStringList types;
  for (int i = 0; i < form.SearchTypeCombo->count(); ++i) types << form.SearchTypeCombo->itemText(i);
  EXPECT_EQ(types, QStringList({"фраза целиком", "все слова", "любое из слов"}));
  EXPECT_EQ(form.SearchTypeCombo->currentIndex(), 0);
  const std::pair<QCheckBox*, const char*> boxes[] = {
      {form.CheckBox1, "Везде"},         {form.CheckBox2, "Название"},      {form.CheckBox3, "Описание"},
      {form.CheckBox4, "Состав"},        {form.CheckBox5, "Приготовление"}, {form.CheckBox6, "Примечание"}};
  for (const auto& [box, text] : boxes) {
    EXPECT_EQ(box->text(), QString::fromUtf8(text));
    // Just the first box, the one for everywhere, starts ticked.
    EXPECT_EQ(box->isChecked(), box == form.CheckBox1) << text;
    EXPECT_EQ(box->parentWidget()->property("title").toString(), "Где искать");
  }
  EXPECT_EQ(form.StartButton->text(), "Старт");
  EXPECT_TRUE(form.StartButton->isDefault());
  EXPECT_EQ(form.CloseButton->text(), "Закрыть");
  QStringList labels;
  for (const QLabel* label : form.findChildren<QLabel*>()) labels << label->text();
  EXPECT_TRUE(labels.contains("Что поищем:"));
  EXPECT_TRUE(labels.contains("Метод поиска"));
}

TEST(SearchFormTest, ScopeAndTypeFollowTheControls) {
  TSearchForm form;
  // 31 is 1 + 2 + 4 + 8 + 16, the five places together, although none of their own boxes is
  // ticked.
  EXPECT_EQ(form.GetSearchScope(), 31);
  form.CheckBox3->setChecked(true);
  EXPECT_EQ(form.GetSearchScope(), 31);  // "Везде" covers the others
  form.CheckBox1->setChecked(false);
  // With the first box off, the separate boxes count: the third one adds 2.
  EXPECT_EQ(form.GetSearchScope(), 2);
  form.CheckBox3->setChecked(false);
  EXPECT_EQ(form.GetSearchScope(), 0);
  const std::pair<QCheckBox*, int> bits[] = {
      {form.CheckBox2, 1}, {form.CheckBox3, 2}, {form.CheckBox4, 4}, {form.CheckBox5, 8}, {form.CheckBox6, 16}};
  // The boxes are ticked one after another and stay ticked, so the sum grows 1, 3, 7, 15, 31.
  int expected = 0;
  for (const auto& [box, bit] : bits) {
    box->setChecked(true);
    expected |= bit;
    EXPECT_EQ(form.GetSearchScope(), expected);
  }
  // Index -1 means that no entry is chosen; it falls back to the exact phrase.
  const std::pair<int, TSearchType> types[] = {{0, stExactPhrase}, {1, stAllWords}, {2, stSomeWord}, {-1, stExactPhrase}};
  for (const auto& [index, type] : types) {
    form.SearchTypeCombo->setCurrentIndex(index);
    EXPECT_EQ(form.GetSearchType(), type) << index;
  }
}

TEST(SearchFormTest, ReusedTheTextHasTheFocusAndIsReadAsTyped) {
  TSearchForm form;
  // The first text has spaces in front, doubled inside and at the end, which must come back
  // untrimmed.
  for (const char* typed : {"  суп  с грибами ", "щи"}) {
    test::WhenModal<TSearchForm>([&](TSearchForm& shown) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
      EXPECT_TRUE(QTest::qWaitFor([&] { return shown.SearchTextEdit->hasFocus(); }));
      shown.SearchTypeCombo->setFocus();  // the next showing gives the text the focus again
      shown.SearchTextEdit->clear();
      TypeText(shown.SearchTextEdit, QString::fromUtf8(typed));
      // Return in the text field sets off the default button, so the dialog ends with Accepted.
      QTest::keyClick(shown.SearchTextEdit, Qt::Key_Return);
    });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(form.GetSearchText(), QString::fromUtf8(typed).toStdU16String());
  }
  test::WhenModal<TSearchForm>([](TSearchForm& shown) { shown.CloseButton->click(); });
  EXPECT_EQ(form.exec(), QDialog::Rejected);
}

}  // namespace
}  // namespace larderix
