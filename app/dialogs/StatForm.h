#pragma once
// TStatForm: "Статистика", the book's sections and recipes and the recipes of each
// rating in two right-aligned columns.

#include <string>

#include <QDialog>

class QLabel;
class QPushButton;

namespace larderix {

struct TBookStatistics;

class TStatForm : public QDialog {
  Q_OBJECT

public:
  explicit TStatForm(QWidget* Parent = nullptr);

  // Shows the counts; the rating columns one line each.
  void Fill(const TBookStatistics& Statistics);
  // Lines that each end with a line feed and a carriage return, as a label shows them.
  static QString ShownLines(const std::string& Lines);

  QLabel* Number1;     // sections
  QLabel* Number2;     // recipes
  QLabel* MarkNames;   // the rating names
  QLabel* MarkValues;  // their counts
  QPushButton* CloseButton;
};

}  // namespace larderix
