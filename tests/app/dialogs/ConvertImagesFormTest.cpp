/*
 * Checks the image conversion dialog's texts and first choice, then runs it modally to see that
 * the pressed button decides the result of exec() and the chosen radio button decides
 * ScopeIndex().
 */
#include "app/dialogs/ConvertImagesForm.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "tests/app/dialogs/WhenModal.h"

namespace larderix {
namespace {

TEST(ConvertImagesFormTest, TextsWarningAndFirstChoice) {
  TConvertImagesForm form;
  EXPECT_EQ(form.windowTitle(), "Сжатие картинок");
  EXPECT_EQ(form.WarningLabel->text(),
            "Перед применением данной функции настоятельно рекомендуется сделать резервную копию Вашего файла");
  EXPECT_TRUE(form.WarningLabel->font().bold());
  EXPECT_EQ(form.InfoLabel->text(), "Все несжатые картинки будут сконвертированы в формат JPEG");
  EXPECT_FALSE(form.InfoLabel->font().bold());
  EXPECT_EQ(form.rgScope->title(), "Конвертировать картинки");
  EXPECT_EQ(form.ScopeButtons->button(0)->text(), "Только в текущем рецепте");
  EXPECT_EQ(form.ScopeButtons->button(1)->text(), "Во всех рецептах");
  // The ids in ScopeButtons are the scope values themselves: 0 is the current recipe, 1 is every
  // recipe.
  EXPECT_EQ(form.ScopeIndex(), 0);
  EXPECT_EQ(form.OkButton->text(), "Начать конвертацию");
  EXPECT_TRUE(form.OkButton->isDefault());
  EXPECT_EQ(form.CancelButton->text(), "Отмена");
}

TEST(ConvertImagesFormTest, TheButtonsAnswerWithTheChosenScope) {
  struct Case {
    int Scope;
    bool Confirm;
  };
  // Scope 0 is clicked as well as 1, so choosing the preselected button again is covered too.
  for (const Case c : {Case{1, true}, Case{0, true}, Case{1, false}}) {
    TConvertImagesForm form;
    // Must be arranged before exec(), which does not return until one of the buttons is clicked.
    test::WhenModal<TConvertImagesForm>([&](TConvertImagesForm& shown) {
      shown.ScopeButtons->button(c.Scope)->click();
      (c.Confirm ? shown.OkButton : shown.CancelButton)->click();
    });
    EXPECT_EQ(form.exec(), c.Confirm ? QDialog::Accepted : QDialog::Rejected);
    // The choice is kept after Cancel too: the case {1, false} gives Rejected with index 1, so
    // callers have to look at the result first.
    EXPECT_EQ(form.ScopeIndex(), c.Scope);
  }
}

}  // namespace
}  // namespace larderix
