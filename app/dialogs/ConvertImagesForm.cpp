/*
 * Lays out a dialog that asks for the scope of a picture conversion and reports the choice; the
 * conversion itself is left to the caller. The radio buttons carry their list position as their ID
 * in ScopeButtons, and ScopeIndex hands that ID back.
 */
#include "app/dialogs/ConvertImagesForm.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/DialogButtons.h"

namespace larderix {

TConvertImagesForm::TConvertImagesForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Сжатие картинок"));
  WarningLabel = new QLabel(
      QStringLiteral("Перед применением данной функции настоятельно рекомендуется сделать резервную копию Вашего файла"),
      this);
  WarningLabel->setWordWrap(true);
  QFont bold = WarningLabel->font();
  bold.setBold(true);
  WarningLabel->setFont(bold);
  InfoLabel = new QLabel(QStringLiteral("Все несжатые картинки будут сконвертированы в формат JPEG"), this);
  InfoLabel->setWordWrap(true);

  rgScope = new QGroupBox(QStringLiteral("Конвертировать картинки"), this);
  ScopeButtons = new QButtonGroup(this);
  auto* scopeLayout = new QVBoxLayout(rgScope);
  // The position in this array becomes the button's ID and so the value of ScopeIndex; reordering
  // the texts would change what callers get.
  const QString choices[] = {QStringLiteral("Только в текущем рецепте"), QStringLiteral("Во всех рецептах")};
  for (int index = 0; index < 2; ++index) {
    auto* choice = new QRadioButton(choices[index], rgScope);
    ScopeButtons->addButton(choice, index);
    scopeLayout->addWidget(choice);
  }
  // One button is checked from the start, because checkedId gives -1 while none is, and an
  // exclusive group keeps one checked afterwards.
  ScopeButtons->button(0)->setChecked(true);

  // OkButton and CancelButton are passed by reference and hold nothing usable until this call has
  // filled them.
  QHBoxLayout* buttons =
      MakeDialogButtons(*this, QStringLiteral("Начать конвертацию"), OkButton, QStringLiteral("Отмена"), CancelButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(WarningLabel);
  layout->addWidget(InfoLabel);
  layout->addWidget(rgScope);
  layout->addLayout(buttons);
}

int TConvertImagesForm::ScopeIndex() const { return ScopeButtons->checkedId(); }

}  // namespace larderix
