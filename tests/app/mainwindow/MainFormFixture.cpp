#include "tests/app/mainwindow/MainFormFixture.h"

#include <fstream>

#include <QApplication>
#include <QTest>
#include <QAbstractButton>
#include <QWidgetAction>

#include "app/bookwindow/BookForm.h"
#include "app/settings/Config.h"
#include "app/settings/SettingsStore.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "platform/richtext/CommandIcon.h"
#include "tests/support/testbook/MakeTestBook.h"

namespace larderix::test {

BoxRecorder::BoxRecorder(QMessageBox::StandardButton Answer) : Answer(Answer) {
  QObject::connect(&FTimer, &QTimer::timeout, [this] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    Boxes.push_back(box->windowTitle().toStdString() + "|" + box->text().toStdString() + "|" +
                    std::to_string(int(box->icon())));
    Behind.push_back(box->parentWidget() ? box->parentWidget()->window()->windowTitle().toStdString() : "");
    QAbstractButton* button = box->button(this->Answer);
    // Boxes with buttons of their own ("Да", "Нет") are answered by the button's role.
    const QMessageBox::ButtonRole role = this->Answer == QMessageBox::Yes  ? QMessageBox::YesRole
                                         : this->Answer == QMessageBox::No ? QMessageBox::NoRole
                                                                           : QMessageBox::InvalidRole;
    for (QAbstractButton* own : box->buttons())
      if (!button && role != QMessageBox::InvalidRole && box->buttonRole(own) == role) button = own;
    if (button)
      button->click();
    else
      box->reject();
  });
  FTimer.start(5);
}

BoxRecorder::~BoxRecorder() { FTimer.stop(); }

EngineRunning::EngineRunning() { qdb::InitializeEngine(); }

EngineRunning::~EngineRunning() { qdb::FinalizeEngine(); }

MainFormFixture::MainFormFixture() {
  // The icons as the program finds them.
  plat::UseInstalledIconTheme();
  // A settings file beside the program keeps these settings apart from other tests'.
  std::ofstream(FFolder.File("larderix.ini")) << "[Options ]\nLoadLast=0\n";
  // The user's settings store (window placement, toolbar layout, skin) is one for the
  // whole test program: each window starts as on a first run, not with the layout an
  // earlier test left there.
  OpenSettingsStore()->clear();
  Restart();
}

MainFormFixture::~MainFormFixture() {
  FForm.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Config.reset();
}

void MainFormFixture::Restart() {
  FForm.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Config = std::make_unique<TConfig>(ProgramPath());
  Config->Load();
  FForm = std::make_unique<TLarderixMainForm>();
  FForm->show();
  QApplication::setActiveWindow(FForm.get());
  QTest::qWait(0);
}

bool MainFormFixture::Close() {
  const bool closed = FForm->close();
  // Closed book windows go with the next turn of the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return closed;
}

std::vector<std::string> MainFormFixture::WindowTitles() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  std::vector<std::string> titles;
  for (TBookForm* form : FForm->FrameOrder()) titles.push_back(form->windowTitle().toStdString());
  return titles;
}

QAction& MainFormFixture::Act(const char* Name) {
  QAction* action = FForm->Action(QString::fromLatin1(Name));
  if (!action) throw std::runtime_error(std::string("no action ") + Name);
  return *action;
}

void MakeSmallBook(const std::string& Path) {
  TTestBookOptions options;
  options.Recipes = 3;
  options.Sections = 1;
  options.SubSections = 0;
  MakeTestBook(Path, options);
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
