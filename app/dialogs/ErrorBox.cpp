#include "app/dialogs/ErrorBox.h"

#include <QMessageBox>

namespace larderix {

const char* const ApplicationTitle = "Ларедикс 0.7.4";

void ShowErrorBox(QWidget* Parent, const std::string& Text) {
  QString text = QString::fromStdString(Text);
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QMessageBox::critical(Parent, QString::fromUtf8(ApplicationTitle), text);
}

}  // namespace larderix
