/*
 * Shows a book's statistics in a grid of labels. The constructor lays out captions and empty value
 * labels, and Fill later writes the numbers in, passing the two multi-line rating texts through
 * ShownLines first.
 */
#include "app/dialogs/StatForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/bookwindow/BookStatistics.h"

namespace larderix {

TStatForm::TStatForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Статистика"));
  Number1 = new QLabel(this);
  Number2 = new QLabel(this);
  MarkNames = new QLabel(this);
  MarkValues = new QLabel(this);
  // Top alignment keeps the first line of both rating columns level, so a name and its count stay
  // on one row.
  for (QLabel* column : {Number1, Number2, MarkNames, MarkValues})
    column->setAlignment(Qt::AlignRight | Qt::AlignTop);
  CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
  CloseButton->setDefault(true);

  auto* counts = new QGridLayout;
  counts->addWidget(new QLabel(QStringLiteral("Разделов"), this), 0, 0);
  counts->addWidget(Number1, 0, 1);
  counts->addWidget(new QLabel(QStringLiteral("Рецептов"), this), 1, 0);
  counts->addWidget(Number2, 1, 1);
  counts->addWidget(new QLabel(QStringLiteral("Статистика по оценкам: "), this), 2, 0, 1, 2);
  counts->addWidget(MarkNames, 3, 0);
  counts->addWidget(MarkValues, 3, 1);
  counts->setColumnStretch(0, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(counts);
  layout->addWidget(CloseButton, 0, Qt::AlignHCenter);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

// The two rating texts must list the ratings in the same order, since only the line position ties
// a name to its count.
void TStatForm::Fill(const TBookStatistics& Statistics) {
  Number1->setNum(Statistics.Sections);
  Number2->setNum(Statistics.Recipes);
  MarkNames->setText(ShownLines(TBookStatistics::MarkNamesText()));
  MarkValues->setText(ShownLines(Statistics.MarkValuesText()));
}

QString TStatForm::ShownLines(const std::string& Lines) {
  QStringList lines = QString::fromStdString(Lines).split(QStringLiteral("\n\r"));
  // The closing separator leaves one empty piece behind: "5\n\r4\n\r" splits into "5", "4" and "",
  // and becomes "5\n4". Empty input gives an empty text.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines.join(QLatin1Char('\n'));
}

}  // namespace larderix
