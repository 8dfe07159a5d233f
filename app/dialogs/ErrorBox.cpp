/*
 * Shows modal message boxes and turns exceptions into them. The plain message and error boxes meet
 * in ShowOKBox, while AskYesNo builds its own box with two buttons; both pass their texts through
 * DisplayLines and widen the box just before running it. CatchAtEdge wraps a handler and sends
 * whatever it throws to ShowErrorBox.
 */
#include "app/dialogs/ErrorBox.h"

#include <exception>

#include <QFontMetrics>
#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>

namespace larderix {

const char* const ApplicationTitle = "Ларедикс 0.7.4";

QString DisplayLines(const std::string& Text) {
  QString text = QString::fromStdString(Text);
  // A line feed and a carriage return together, in either order, make one break.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Pairs are joined before the lone "\r" is replaced; the other way round, "\r\n" would turn into
  // two breaks.
  text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

namespace {

// What a title bar takes besides the caption: its icon and its buttons, with room over.
constexpr int kTitleBarExtras = 160;
// Title bars use a larger bold font than the dialog's text.
constexpr double kTitleFontScale = 1.5;

}  // namespace

void KeepCaptionWhole(QMessageBox& Box) {
  auto* grid = qobject_cast<QGridLayout*>(Box.layout());
  // The widening relies on the box having a grid layout; with another kind the box is left as it
  // is.
  if (!grid) return;
  QFont titleFont = Box.font();
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * kTitleFontScale);
  const int width = QFontMetrics(titleFont).horizontalAdvance(Box.windowTitle()) + kTitleBarExtras;
  // An empty item of that width in a new last row, across all columns, forces the grid to be at
  // least as wide. The title is measured now, so the caption must already be set.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
}

namespace {

void ShowOKBox(QWidget* Parent, const std::string& Caption, const std::string& Text, QMessageBox::Icon Icon,
               const std::string& Detail) {
  QMessageBox box(Icon, QString::fromStdString(Caption), DisplayLines(Text), QMessageBox::NoButton, Parent);
  box.setInformativeText(DisplayLines(Detail));
  box.setDefaultButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
  KeepCaptionWhole(box);
  box.exec();
}

}  // namespace

void ShowMessageBox(QWidget* Parent, const std::string& Caption, const std::string& Text, QMessageBox::Icon Icon) {
  ShowOKBox(Parent, Caption, Text, Icon, {});
}

bool AskYesNo(QWidget* Parent, const std::string& Caption, const std::string& Text, QMessageBox::Icon Icon,
              bool DefaultYes, const std::string& Detail) {
  QMessageBox box(Icon, QString::fromStdString(Caption), DisplayLines(Text), QMessageBox::NoButton, Parent);
  box.setInformativeText(DisplayLines(Detail));
  QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
  // Enter takes the default button, which may be either one, but Escape and closing the box count
  // as "Нет" in both cases.
  box.setDefaultButton(DefaultYes ? yes : no);
  box.setEscapeButton(no);
  KeepCaptionWhole(box);
  box.exec();
  return box.clickedButton() == yes;
}

void ShowErrorBox(QWidget* Parent, const std::string& Text, const std::string& Detail) {
  ShowOKBox(Parent, ApplicationTitle, Text, QMessageBox::Critical, Detail);
}

void ShowErrorBox(QWidget* Parent, const std::exception& Error) {
  // The cast gives null for any other exception type, and the detail is then empty.
  const auto* explained = dynamic_cast<const EExplainedError*>(&Error);
  ShowErrorBox(Parent, Error.what(), explained ? explained->Detail() : std::string());
}

void CatchAtEdge(QWidget* Parent, const std::function<void()>& Handler) {
  try {
    // Errors are shown only after the handler has been left, so its local objects are already
    // destroyed when the box opens.
    Handler();
  } catch (const std::exception& Error) {
    ShowErrorBox(Parent, Error);
  } catch (...) {
    // Something thrown that is not a std::exception has no text to show, so a fixed one stands in.
    ShowErrorBox(Parent, "Unknown error");
  }
}

}  // namespace larderix
