#pragma once
// A main window of test for the toolbar customizer: "Стандартная" and "Редактирование"
// of our toolbar class, "Простая" a plain QToolBar, commands with icons (squares of
// one colour each) and shortcuts, and two commands on no toolbar. Header only: the
// programs that link Qt include it.

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QPixmap>
#include <QToolBar>
#include <QWidgetAction>

#include "platform/toolbar/SpTBXCustomizer.h"
#include "platform/toolbar/SpTBXToolbar.h"

namespace plat::test {

class TTestMainWindow : public QMainWindow {
public:
  TTestMainWindow() {
    setObjectName(QStringLiteral("TestMainWindow"));
    Standard = AddToolbar(new TSpTBXToolbar(QStringLiteral("Стандартная"), this), "TBToolbar1");
    Editing = AddToolbar(new TSpTBXToolbar(QStringLiteral("Редактирование"), this), "TBToolbar2");
    Plain = AddToolbar(new QToolBar(QStringLiteral("Простая"), this), "PlainToolbar");
    Standard->addAction(Command("actFileNew", "&Новая книга", "Ctrl+N", Qt::red));
    Standard->addAction(Command("actFileOpen", "&Открыть...", "Ctrl+O", Qt::green));
    Standard->addAction(Command("actFileSave", "Со&хранить", "Ctrl+S", Qt::blue));
    Standard->addSeparator();
    Standard->addAction(Command("actPrint", "Печать", "Ctrl+P", Qt::cyan));
    Editing->addAction(Command("actBold", "Полужирный", "Ctrl+B", Qt::magenta));
    Editing->addAction(Command("actItalic", "Курсив", "Ctrl+I", Qt::yellow));
    Editing->addSeparator();
    Editing->addAction(Command("actUndo", "Отменить", "Ctrl+Z", Qt::darkRed));
    Plain->addAction(Command("actAbout", "О программе...", "F1", Qt::darkGreen));
    Plain->addAction(Command("actSetup", "Настройки...", "", Qt::darkBlue));
    Customizer = new TSpTBXCustomizer(*this);
    Customizer->AddItem(Command("actCustomize", "Настроить...", "", Qt::darkCyan));
    Customizer->AddItem(Command("actSort", "Сортировать", "Ctrl+T", Qt::darkMagenta));
  }

  QAction* Command(const char* Name) const { return findChild<QAction*>(QString::fromLatin1(Name)); }

  // The object names of a toolbar's items in order, "-" for a separator, "_" for a
  // blank one.
  static QStringList ItemNames(const QToolBar& Toolbar) {
    QStringList names;
    for (const QAction* item : Toolbar.actions())
      names << (qobject_cast<const QWidgetAction*>(item) ? QStringLiteral("_")
                : item->isSeparator()                   ? QStringLiteral("-")
                                                        : item->objectName());
    return names;
  }

  TSpTBXToolbar* Standard;
  TSpTBXToolbar* Editing;
  QToolBar* Plain;
  TSpTBXCustomizer* Customizer;

private:
  template <class T>
  T* AddToolbar(T* Toolbar, const char* Name) {
    Toolbar->setObjectName(QString::fromLatin1(Name));
    addToolBar(Toolbar);
    return Toolbar;
  }

  QAction* Command(const char* Name, const char* Caption, const char* Shortcut, Qt::GlobalColor Color) {
    QPixmap image(16, 16);
    image.fill(Color);
    auto* action = new QAction(QIcon(image), QString::fromUtf8(Caption), this);
    action->setObjectName(QString::fromLatin1(Name));
    action->setShortcut(QKeySequence(QString::fromLatin1(Shortcut)));
    return action;
  }
};

}  // namespace plat::test
