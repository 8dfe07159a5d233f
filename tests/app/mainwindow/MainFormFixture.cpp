#include "tests/app/mainwindow/MainFormFixture.h"

#include <fstream>

#include <QApplication>
#include <QTest>
#include <QWidgetAction>

#include "app/settings/Config.h"

namespace larderix::test {

MainFormFixture::MainFormFixture() {
  // A settings file beside the program keeps these settings apart from other tests'.
  std::ofstream(FFolder.File("larderix.ini")) << "[Options ]\nLoadLast=0\n";
  Restart();
}

MainFormFixture::~MainFormFixture() {
  FForm.reset();
  Config.reset();
}

void MainFormFixture::Restart() {
  FForm.reset();
  Config = std::make_unique<TConfig>(ProgramPath());
  Config->Load();
  FForm = std::make_unique<TLarderixMainForm>();
  FForm->show();
  QApplication::setActiveWindow(FForm.get());
  QTest::qWait(0);
}

bool MainFormFixture::Close() { return FForm->close(); }

QAction& MainFormFixture::Act(const char* Name) {
  QAction* action = FForm->Action(QString::fromLatin1(Name));
  if (!action) throw std::runtime_error(std::string("no action ") + Name);
  return *action;
}

std::string MenuListing(const QWidget& Menu, bool ButtonCaptions, int Depth) {
  std::string text;
  for (QAction* item : Menu.actions()) {
    if (!item->isVisible()) continue;
    text += std::string(std::size_t(Depth) * 2, ' ');
    if (item->isSeparator()) {
      text += "-\n";
      continue;
    }
    if (auto* widgetItem = qobject_cast<QWidgetAction*>(item); widgetItem && widgetItem->defaultWidget())
      text += "[" + widgetItem->defaultWidget()->objectName().toStdString() + "]";
    else
      text += (ButtonCaptions ? item->iconText() : item->text()).toStdString();
    if (!item->shortcut().isEmpty()) text += "\t" + item->shortcut().toString(QKeySequence::PortableText).toStdString();
    text += "\n";
    if (item->menu()) text += MenuListing(*item->menu(), ButtonCaptions, Depth + 1);
  }
  return text;
}

}  // namespace larderix::test
