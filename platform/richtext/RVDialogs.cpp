#include "platform/richtext/RVDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace plat {
namespace {

QDialogButtonBox* OkCancel(QDialog* Dialog, const QString& OkText) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(OkText);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, Dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, Dialog, &QDialog::reject);
  return buttons;
}

QSpinBox* Count(QWidget* Parent, int Value) {
  auto* box = new QSpinBox(Parent);
  box->setRange(1, 100);
  box->setValue(Value);
  return box;
}

}  // namespace

TRVInsertTableDialog::TRVInsertTableDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Вставить таблицу"));
  auto* form = new QFormLayout;
  Columns = Count(this, 2);
  Rows = Count(this, 2);
  form->addRow(QStringLiteral("Число столбцов:"), Columns);
  form->addRow(QStringLiteral("Число строк:"), Rows);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(OkCancel(this, QStringLiteral("ОК")));
}

TRVFindDialog::TRVFindDialog(bool WithReplace, QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(WithReplace ? QStringLiteral("Заменить") : QStringLiteral("Найти"));
  auto* form = new QFormLayout;
  FindEdit = new QLineEdit(this);
  form->addRow(QStringLiteral("Что искать:"), FindEdit);
  if (WithReplace) {
    ReplaceEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("Заменить на:"), ReplaceEdit);
  }
  auto* direction = new QGroupBox(QStringLiteral("Направление"), this);
  Up = new QRadioButton(QStringLiteral("Вверх"), direction);
  Down = new QRadioButton(QStringLiteral("Вниз"), direction);
  Down->setChecked(true);
  auto* directionLayout = new QVBoxLayout(direction);
  directionLayout->addWidget(Up);
  directionLayout->addWidget(Down);
  MatchCase = new QCheckBox(QStringLiteral("С учётом регистра"), this);
  WholeWord = new QCheckBox(QStringLiteral("Только слово целиком"), this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(direction);
  layout->addWidget(MatchCase);
  layout->addWidget(WholeWord);
  layout->addWidget(OkCancel(this, WithReplace ? QStringLiteral("Заменить") : QStringLiteral("Найти далее")));
}

std::u16string TRVFindDialog::Text() const { return FindEdit->text().toStdU16String(); }

std::u16string TRVFindDialog::ReplaceText() const {
  return ReplaceEdit ? ReplaceEdit->text().toStdU16String() : std::u16string();
}

TRVSearchOptions TRVFindDialog::Options() const {
  return (Down->isChecked() ? rvsroDown : 0) | (MatchCase->isChecked() ? rvsroMatchCase : 0) |
         (WholeWord->isChecked() ? rvsroWholeWord : 0);
}

}  // namespace plat
