#include "app/dialogs/ErrorBox.h"

#include <exception>

#include <QPushButton>

namespace larderix {

const char* const ApplicationTitle = "Ларедикс 0.7.4";

QString DisplayLines(const std::string& Text) {
  QString text = QString::fromStdString(Text);
  // A line feed and a carriage return together, in either order, make one break.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

void ShowMessageBox(QWidget* Parent, const std::string& Caption, const std::string& Text, QMessageBox::Icon Icon) {
  QMessageBox box(Icon, QString::fromStdString(Caption), DisplayLines(Text), QMessageBox::NoButton, Parent);
  box.setDefaultButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
  box.exec();
}

bool AskYesNo(QWidget* Parent, const std::string& Caption, const std::string& Text, QMessageBox::Icon Icon,
              bool DefaultYes) {
  QMessageBox box(Icon, QString::fromStdString(Caption), DisplayLines(Text), QMessageBox::NoButton, Parent);
  QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
  box.setDefaultButton(DefaultYes ? yes : no);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

void ShowErrorBox(QWidget* Parent, const std::string& Text) {
  ShowMessageBox(Parent, ApplicationTitle, Text, QMessageBox::Critical);
}

void CatchAtEdge(QWidget* Parent, const std::function<void()>& Handler) {
  try {
    Handler();
  } catch (const std::exception& Error) {
    ShowErrorBox(Parent, Error.what());
  } catch (...) {
    ShowErrorBox(Parent, "Unknown error");
  }
}

}  // namespace larderix
