// The book window as it is made: its pages and components, the editors sharing the
// window's style sheet, their style events reaching the main window, the switching
// keys cycling the visible pages, and errors of handlers ending in the error box.

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/bookwindow/BookForm.h"
#include "app/dialogs/ErrorBox.h"
#include "tests/app/bookwindow/BookWindowTest.h"
#include "tests/app/dialogs/WhenModal.h"

namespace larderix::test {
namespace {

using BookFormShell = BookWindowTest;

// Gives the titles in tab order. The check reads each tab's own flag, so it also works on a window
// that was never shown.
std::vector<QString> VisiblePages(const QTabWidget& Pages) {
  std::vector<QString> titles;
  for (int i = 0; i < Pages.count(); ++i)
    if (Pages.isTabVisible(i)) titles.push_back(Pages.tabText(i));
  return titles;
}

// The form is only constructed: no book is opened and the window is not shown, so the values
// checked are those the constructor leaves.
TEST_F(BookFormShell, NewWindowShowsOnlyTheViewOfNothing) {
  TBookForm form(Host);
  EXPECT_EQ(form.windowTitle().toStdString(), "Новая книга");
  EXPECT_TRUE(form.FileName().empty());
  // Comparing the whole list makes a second visible page fail the test, not just a missing one.
  EXPECT_EQ(VisiblePages(*form.PageControl), std::vector<QString>{QStringLiteral("Просмотр")});
  EXPECT_EQ(form.PageControl->currentWidget(), form.TabView);
  EXPECT_EQ(form.PageControl1->count(), 4);
  EXPECT_EQ(form.PageControl1->tabText(1).toStdString(), "Состав");
  EXPECT_EQ(form.NameEdit->maxLength(), 255);
  EXPECT_EQ(form.MarkCombo->count(), 5);
  EXPECT_EQ(form.MarkCombo->itemText(4).toStdString(), "Супер");
  EXPECT_EQ(form.TreeView->indentation(), 19);
  // The casts give the braced list a single element type. The loop compares addresses, so an
  // editor with its own sheet of equal styles would fail.
  for (plat::TCustomRichView* view : {static_cast<plat::TCustomRichView*>(form.Viewer),
                                      static_cast<plat::TCustomRichView*>(form.edDescr),
                                      static_cast<plat::TCustomRichView*>(form.edStruct),
                                      static_cast<plat::TCustomRichView*>(form.edCook),
                                      static_cast<plat::TCustomRichView*>(form.edComment),
                                      static_cast<plat::TCustomRichView*>(form.tmpRV)})
    EXPECT_EQ(&view->Style(), &form.rvStyle) << view->objectName().toStdString();
  EXPECT_FALSE(form.tmpRV->isVisible());
  EXPECT_GT(form.rvStyle.TextStyles.Count(), 0);
}

TEST_F(BookFormShell, AliasesDifferBetweenWindows) {
  TBookForm first(Host);
  TBookForm second(Host);
  // rfind with position 0 can match only at the start: it returns 0 for an alias beginning with
  // "DB" and npos otherwise.
  EXPECT_EQ(first.Alias().rfind("DB", 0), 0u);
  EXPECT_NE(first.Alias(), second.Alias());
}

// Calls the editors' event handlers directly, so no typing or focus is needed to see what the
// window passes on to the host.
TEST_F(BookFormShell, EditorStyleEventsReachTheHost) {
  TBookForm form(Host);
  form.edCook->OnCurTextStyleChanged();
  form.edComment->OnCurParaStyleChanged();
  // Starts at a value the handler is not expected to give, so the 3 checked at the end must have
  // been written by the handler.
  int newStyle = -1;
  form.edStruct->OnStyleConversion(*form.edStruct, 3, 7, true, newStyle);
  EXPECT_EQ(Host.Calls("EditStyleChanged"),
            (std::vector<std::string>{"EditStyleChanged: edCook", "EditStyleChanged: edComment"}));
  EXPECT_EQ(Host.Calls("StyleConversion"), std::vector<std::string>{"StyleConversion: edStruct 3 7 text"});
  EXPECT_EQ(newStyle, 3);
}

TEST_F(BookFormShell, SwitchingKeysCycleTheVisiblePages) {
  QMdiArea area;
  // The area takes ownership of both windows and deletes them, hence the plain new.
  auto* form = new TBookForm(Host);
  area.addSubWindow(form);
  // With a second window present, a switching key that changed the active window instead of the
  // page would fail the last check.
  auto* other = new TBookForm(Host);
  area.addSubWindow(other);
  area.resize(800, 600);
  area.show();
  area.setActiveSubWindow(form);
  // A new window shows one page, so two more are made visible to give the cycle three stops:
  // TabView, TabEdit, TabSearch.
  form->PageControl->setTabVisible(form->PageControl->indexOf(form->TabEdit), true);
  form->PageControl->setTabVisible(form->PageControl->indexOf(form->TabSearch), true);
  form->TreeView->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
  QTest::keyClick(form->TreeView, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(form->PageControl->currentWidget(), form->TabEdit);
  QTest::keyClick(form->TreeView, Qt::Key_F6, Qt::ControlModifier);
  EXPECT_EQ(form->PageControl->currentWidget(), form->TabSearch);
  // Third step forward: from TabSearch, the last visible page, the cycle wraps to TabView.
  QTest::keyClick(form->TreeView, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(form->PageControl->currentWidget(), form->TabView);
  // Qt reports Shift+Tab as Key_Backtab. Going back from TabView wraps to TabSearch, and the next
  // key reaches TabEdit.
  QTest::keyClick(form->TreeView, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(form->PageControl->currentWidget(), form->TabSearch);
  QTest::keyClick(form->TreeView, Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(form->PageControl->currentWidget(), form->TabEdit);
  EXPECT_EQ(area.activeSubWindow(), form);
}

TEST_F(BookFormShell, AnErrorOfAHandlerEndsInTheErrorBox) {
  TBookForm form(Host);
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  // Must be set up before the error is raised, because the modal box blocks until something closes
  // it. The values are copied out as the box cannot be read after the test resumes.
  WhenModal<QMessageBox>([&](QMessageBox& Box) {
    caption = Box.windowTitle();
    text = Box.text();
    icon = Box.icon();
    for (QAbstractButton* button : Box.buttons()) buttons << button->text();
    // Clicked last, since this ends the box.
    Box.buttons().first()->click();
  });
  CatchAtEdge(&form, [] { throw plat::Exception("Сбой\rвторая строка"); });
  EXPECT_EQ(caption.toStdString(), "Ларедикс 0.7.4");
  // The carriage return in the exception's message reaches the box as a line feed.
  EXPECT_EQ(text.toStdString(), "Сбой\nвторая строка");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, QStringList{QStringLiteral("OK")});
}

}  // namespace
}  // namespace larderix::test
