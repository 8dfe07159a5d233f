/*
 * Builds the sort dialog in one pass: a scope list, a group with two order buttons and the OK and
 * cancel buttons below. The choices live in the controls themselves, so a form that is shown again
 * still holds what was picked before.
 */
#include "app/dialogs/SortForm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/DialogButtons.h"

namespace larderix {

TSortForm::TSortForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Сортировка"));
  auto* scopeLabel = new QLabel(QStringLiteral("Сортировать"), this);
  ComboBox1 = new QComboBox(this);
  // The entry's position is what callers read, so a new entry belongs at the end or the meaning of
  // the later indexes shifts.
  ComboBox1->addItems({QStringLiteral("Все разделы"), QStringLiteral("Только текущий раздел"),
                       QStringLiteral("Текущий раздел и подразделы")});
  ComboBox1->setCurrentIndex(0);
  scopeLabel->setBuddy(ComboBox1);

  auto* order = new QGroupBox(QStringLiteral("Порядок сортировки"), this);
  // The shared parent makes the two radio buttons exclusive: checking one clears the other.
  RadioButton1 = new QRadioButton(QStringLiteral("По названию, затем по оценке"), order);
  RadioButton2 = new QRadioButton(QStringLiteral("По оценке, затем по названию"), order);
  RadioButton1->setChecked(true);
  auto* orderLayout = new QVBoxLayout(order);
  orderLayout->addWidget(RadioButton1);
  orderLayout->addWidget(RadioButton2);

  QHBoxLayout* buttons =
      MakeDialogButtons(*this, QStringLiteral("OK"), OkButton, QStringLiteral("Отмена"), CancelButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scopeLabel);
  layout->addWidget(ComboBox1);
  layout->addWidget(order);
  layout->addLayout(buttons);
}

}  // namespace larderix
