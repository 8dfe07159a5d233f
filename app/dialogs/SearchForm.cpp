/*
 * Collects the terms of a recipe search: the phrase, the way its words are matched and the recipe
 * parts to look in. The constructor builds the widgets and their starting choices, and the getters
 * translate the current widget state into the search's own types on each call. Nothing is cached,
 * so a reused dialog keeps the last entries.
 */
#include "app/dialogs/SearchForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/DialogButtons.h"

namespace larderix {

TSearchForm::TSearchForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Поиск рецептов"));
  auto* textLabel = new QLabel(QStringLiteral("Что поищем:"), this);
  SearchTextEdit = new QLineEdit(this);
  textLabel->setBuddy(SearchTextEdit);
  auto* typeLabel = new QLabel(QStringLiteral("Метод поиска"), this);
  SearchTypeCombo = new QComboBox(this);
  // The order is tied to GetSearchType, which reads the item index.
  SearchTypeCombo->addItems(
      {QStringLiteral("фраза целиком"), QStringLiteral("все слова"), QStringLiteral("любое из слов")});
  SearchTypeCombo->setCurrentIndex(0);
  typeLabel->setBuddy(SearchTypeCombo);

  auto* scope = new QGroupBox(QStringLiteral("Где искать"), this);
  CheckBox1 = new QCheckBox(QStringLiteral("Везде"), scope);
  CheckBox2 = new QCheckBox(QStringLiteral("Название"), scope);
  CheckBox3 = new QCheckBox(QStringLiteral("Описание"), scope);
  CheckBox4 = new QCheckBox(QStringLiteral("Состав"), scope);
  CheckBox5 = new QCheckBox(QStringLiteral("Приготовление"), scope);
  CheckBox6 = new QCheckBox(QStringLiteral("Примечание"), scope);
  // The first search covers everything. The other boxes stay enabled but have no effect while this
  // one is checked.
  CheckBox1->setChecked(true);
  auto* scopeLayout = new QGridLayout(scope);
  scopeLayout->addWidget(CheckBox1, 0, 0);
  scopeLayout->addWidget(CheckBox2, 1, 0);
  scopeLayout->addWidget(CheckBox3, 2, 0);
  scopeLayout->addWidget(CheckBox4, 0, 1);
  scopeLayout->addWidget(CheckBox5, 1, 1);
  scopeLayout->addWidget(CheckBox6, 2, 1);

  QHBoxLayout* buttons =
      MakeDialogButtons(*this, QStringLiteral("Старт"), StartButton, QStringLiteral("Закрыть"), CloseButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(textLabel);
  layout->addWidget(SearchTextEdit);
  layout->addWidget(typeLabel);
  layout->addWidget(SearchTypeCombo);
  layout->addWidget(scope);
  layout->addLayout(buttons);
}

std::u16string TSearchForm::GetSearchText() const { return SearchTextEdit->text().toStdU16String(); }

// With "Везде" off, checking "Название" and "Состав" gives ssName | ssStruct; with no box checked
// the result is 0.
std::uint16_t TSearchForm::GetSearchScope() const {
  if (CheckBox1->isChecked()) return ssEverywhere;
  std::uint16_t scope = 0;
  // Pairs each box with its bit; a new recipe part needs a row here.
  const std::pair<const QCheckBox*, TSearchScopeBits> parts[] = {
      {CheckBox2, ssName}, {CheckBox3, ssDescr}, {CheckBox4, ssStruct}, {CheckBox5, ssCook}, {CheckBox6, ssComment}};
  for (const auto& [box, bit] : parts)
    if (box->isChecked()) scope |= bit;
  return scope;
}

// Index 0 and a combo without a selection (-1) both give the exact phrase.
TSearchType TSearchForm::GetSearchType() const {
  switch (SearchTypeCombo->currentIndex()) {
    case 1: return stAllWords;
    case 2: return stSomeWord;
    default: return stExactPhrase;
  }
}

// The event still goes on to QDialog, which has its own activation work to do.
bool TSearchForm::event(QEvent* Event) {
  if (Event->type() == QEvent::WindowActivate) SearchTextEdit->setFocus(Qt::ActiveWindowFocusReason);
  return QDialog::event(Event);
}

}  // namespace larderix
