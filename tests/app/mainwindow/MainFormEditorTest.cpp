// The commands of the main window on the active book window's editors and view: the
// enabling states, the font boxes, pictures, links, copy, select all, find, the
// editor menu's rules and the window's shortcuts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/bookwindow/BookForm.h"
#include "app/dialogs/LinkForm.h"
#include "app/mainwindow/MainActions.h"
#include "app/mainwindow/MdiArrangement.h"
#include "platform/richtext/RVActions.h"
#include "platform/richtext/RVDialogs.h"
#include "platform/richtext/RVFontNameCombo.h"
#include "platform/richtext/RVItem.h"
#include "tests/app/dialogs/FileDialogAnswer.h"
#include "tests/app/dialogs/UrlCatcher.h"
#include "tests/app/dialogs/WhenModal.h"
#include "tests/app/mainwindow/MainFormFixture.h"
#include "tests/support/testbook/MakeTestBook.h"

namespace larderix::test {
namespace {

using Strings = std::vector<std::string>;

// Gives each test a main window with the small book loaded and an empty description editor. The
// helpers bring a page to the front, refresh the commands and prepare answers for file dialogs, so
// that the tests can work through the window's own actions. The members exist before the
// constructor's body runs, so Boxes is already in place while the book loads.
class MainFormEditorTest : public testing::Test {
protected:
  MainFormEditorTest() {
    const std::string path = Fixture.Folder().File("book.lrx");
    MakeSmallBook(path);
    Fixture.Form().LoadFile(path);
    // Just one book is loaded, so the front window is the one with that book.
    Form = Fixture.Form().FrameOrder().front();
    Editor = Form->edDescr;
    // The window shows its first item once the tree's delayed change came: the tests
    // edit after that, in an empty description.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->TreeChangeTimer->isActive(); }, 2000));
    Editor->Clear();
    Editor->Format();
  }

  // The editing page shown and the description editor focused.
  void FocusEditor() {
    // The editor can take the focus only while it is visible, so its page must be shown at both
    // levels of tabs before setFocus.
    Form->PageControl->setTabVisible(Form->PageControl->indexOf(Form->TabEdit), true);
    Form->PageControl->setCurrentWidget(Form->TabEdit);
    Form->PageControl1->setCurrentWidget(Form->SheetDescr);
    Editor->setFocus();
    // Pending events are handled before the refresh, because UpdateActions has to see the page and
    // the focus as they are now.
    QApplication::processEvents();
    Fixture.Form().UpdateActions();
  }

  // Brings the reading page to the front and refreshes the commands. Unlike FocusEditor it does
  // not set the focus itself.
  void ShowView() {
    Form->PageControl->setCurrentWidget(Form->TabView);
    QApplication::processEvents();
    Fixture.Form().UpdateActions();
  }

  // A picture file of the given format, Width x Height, half transparent (Qt writes
  // no GIF: a GIF is the 1 x 1 picture of the test data).
  std::string PictureFile(const std::string& Name, const char* Format, int Width = 12, int Height = 7) {
    if (std::string(Format) == "GIF") {
      const std::string path = Fixture.Folder().File(Name);
      std::filesystem::copy_file(QDB_TESTS_DIR "/app/mainwindow/data/picture.gif", path);
      return path;
    }
    QImage image(Width, Height, QImage::Format_ARGB32);
    // Alpha 128 of 255 lets about half of the background through, which the conversion to JPEG has
    // to deal with.
    image.fill(QColor(200, 30, 30, 128));
    const std::string path = Fixture.Folder().File(Name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), Format));
    return path;
  }

  // Prepares the answer for the next file dialog, so it must be called before the command that
  // opens one. When the dialog comes up, Offered takes the name and filter it proposed, as in
  // "saved.gif / CompuServe GIF Image (*.gif)".
  void ChooseInDialog(const std::string& Path) {
    AnswerFileDialog(Path, [this](QFileDialog& Dialog) {
      Offered = OfferedFileName(Dialog).toStdString() + " / " + Dialog.selectedNameFilter().toStdString();
    });
  }

  // Goes through the command and its file dialog, so Offered is overwritten here as well.
  void InsertPicture(const std::string& Path) {
    ChooseInDialog(Path);
    // The caret stays right after the picture, which makes it the current item.
    Fixture.Act("actInsertPicture").trigger();
  }

  // The visible items of the editor menu once its rules ran.
  std::string EditMenu() {
    // The menu's rules hang on this signal. Emitting it updates the items and their enabled states
    // without opening the menu, which would wait for a person.
    emit Fixture.Form().EditPopupMenu->aboutToShow();
    return MenuListing(*Fixture.Form().EditPopupMenu);
  }

  // Declared first and so destroyed last. Form and Editor point into its window without owning
  // anything, and become invalid when the book window is closed.
  MainFormFixture Fixture;
  BoxRecorder Boxes{QMessageBox::Yes};
  TBookForm* Form;
  plat::TRichViewEdit* Editor;
  std::string Offered;
};

// Writes each name with "+" if its command is enabled or "-" if not, then a blank, as in
// "actRecipeEdit- actFileSave+ ". One comparison thus shows the state of all the named commands
// when it fails.
std::string EnabledOf(MainFormFixture& Fixture, std::initializer_list<const char*> Names) {
  std::string enabled;
  for (const char* name : Names) enabled += std::string(name) + (Fixture.Act(name).isEnabled() ? "+ " : "- ");
  return enabled;
}

TEST_F(MainFormEditorTest, CommandsFollowTheBookTheEditorAndTheView) {
  const auto names = {"actFileSave", "actFileSaveAs", "actExpand", "actRecipeEdit", "actNewRecipe",
                      "actInsertPicture", "actLinkInsert", "actEditorInsertCelsius"};
  // With the focus in the tree the commands on the book and its items are on, while the three that
  // insert into an editor are off.
  Form->TreeView->setFocus();
  Fixture.Form().UpdateActions();
  EXPECT_EQ(EnabledOf(Fixture, names),
            "actFileSave+ actFileSaveAs+ actExpand+ actRecipeEdit+ actNewRecipe+ actInsertPicture- actLinkInsert- "
            "actEditorInsertCelsius- ");
  FocusEditor();
  EXPECT_EQ(Fixture.Form().Editor(), Editor);
  EXPECT_EQ(EnabledOf(Fixture, names),
            "actFileSave+ actFileSaveAs+ actExpand+ actRecipeEdit+ actNewRecipe+ actInsertPicture+ actLinkInsert+ "
            "actEditorInsertCelsius+ ");
  EXPECT_TRUE(Fixture.Form().cbFontName->isEnabled());
  // The view shown while the hidden editor keeps the window's focus.
  ShowView();
  // There is no current editor although the focus was not moved: the page in front decides, not
  // the focus alone.
  EXPECT_EQ(Fixture.Form().Editor(), nullptr);
  EXPECT_EQ(Fixture.Form().Viewer(), Form->Viewer);
  EXPECT_EQ(EnabledOf(Fixture, {"actInsertPicture"}), "actInsertPicture- ");
  EXPECT_TRUE(Fixture.Form().RVActions->Action(plat::TRVActionId::Find)->isEnabled());
  EXPECT_FALSE(Fixture.Form().cbFontName->isEnabled());
  // No node selected: the item's commands go off, the book's stay.
  Form->TreeView->setCurrentItem(nullptr);
  Fixture.Form().UpdateActions();
  EXPECT_EQ(EnabledOf(Fixture, {"actRecipeEdit", "actFileSave"}), "actRecipeEdit- actFileSave+ ");
  // No book window: the book's commands go off.
  Fixture.Form().actCloseAllClick();
  // Closed windows are deleted by a posted event. It is delivered at once, so that the refresh
  // below finds no book window left. Form and Editor must not be used after this point.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Fixture.Form().UpdateActions();
  EXPECT_EQ(EnabledOf(Fixture, {"actFileSave", "actExpand"}), "actFileSave- actExpand- ");
}

// The same size is applied twice to the same selection. The first round adds a text style and the
// second has to find it again, so the count grows by 1 and not by 2.
TEST_F(MainFormEditorTest, FontBoxesApplyOneNewStyleHoweverOftenUsed) {
  FocusEditor();
  Editor->InsertText(u"Щи да каша");
  Editor->selectAll();
  const int styles = Editor->Style().TextStyles.Count();
  for (int round = 0; round < 2; ++round) {
    Fixture.Form().cbFontSize->setEditText(QStringLiteral("20"));
    QTest::keyClick(Fixture.Form().cbFontSize, Qt::Key_Return);
  }
  EXPECT_EQ(Editor->Style().TextStyles.Count(), styles + 1);
  EXPECT_EQ(Editor->Style().TextStyles[Editor->CurTextStyleNo()].Size, 20);
  // Return in the box applies the value and hands the focus back to the editor, which is then
  // ready for the next command.
  EXPECT_EQ(QApplication::focusWidget(), Editor);
  Fixture.Form().cbFontName->SetFontName(u"DejaVu Serif");
  QTest::keyClick(Fixture.Form().cbFontName, Qt::Key_Return);
  EXPECT_EQ(Editor->Style().TextStyles[Editor->CurTextStyleNo()].FontName, u"DejaVu Serif");
  EXPECT_TRUE(Form->isModified);
  EXPECT_TRUE(Boxes.Boxes.empty());
  // Text that is no number brings an error box. No box was recorded before it, so the whole list
  // can be compared with this single entry.
  Fixture.Form().cbFontSize->setEditText(QStringLiteral("abc"));
  QTest::keyClick(Fixture.Form().cbFontSize, Qt::Key_Return);
  EXPECT_EQ(Boxes.Boxes, (Strings{"Ларедикс 0.7.4|'abc' is not a valid integer value|" +
                                  std::to_string(int(QMessageBox::Critical))}));
}

// Inserts one file of each format through the dialog and looks at the item it became. The picture
// must keep its file's format and carry the bare file name, without the folder.
TEST_F(MainFormEditorTest, PicturesAreInsertedInTheirOwnFormatUnderTheirFileName) {
  FocusEditor();
  const struct {
    const char* Name;
    const char* Format;
    plat::TGraphicFormat Expected;
  } cases[] = {{"a.png", "PNG", plat::TGraphicFormat::gfPNG},
               {"b.gif", "GIF", plat::TGraphicFormat::gfGIF},
               {"c.jpg", "JPEG", plat::TGraphicFormat::gfJPEG},
               {"d.bmp", "BMP", plat::TGraphicFormat::gfBitmap}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = PictureFile(c.Name, c.Format);
    InsertPicture(path);
    const plat::TRVPictureInfo info = Editor->GetCurrentPictureInfo();
    // Stops the test when there is no graphic, since the lines below dereference it.
    ASSERT_TRUE(info.Graphic);
    EXPECT_EQ(info.Name, QString::fromUtf8(c.Name).toStdU16String());
    EXPECT_EQ(info.Graphic->Format(), c.Expected);
    // An equal size speaks for the file's own bytes being kept; encoding the picture anew would
    // normally change it.
    EXPECT_EQ(info.Graphic->Bytes().size(), std::filesystem::file_size(path));
    Editor->moveCursor(QTextCursor::End);
  }
  EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(MainFormEditorTest, TheFirstPictureFilterNamesEveryFormatThePictureClassReads) {
  FocusEditor();
  QStringList filters;
  QString selected;
  // The empty path cancels the dialog, so nothing is inserted; the filters are read while it is
  // open.
  AnswerFileDialog("", [&](QFileDialog& Dialog) {
    filters = Dialog.nameFilters();
    selected = Dialog.selectedNameFilter();
  });
  Fixture.Act("actInsertPicture").trigger();
  ASSERT_FALSE(filters.isEmpty());
  EXPECT_EQ(selected, filters.front());
  const QString all = filters.front();
  EXPECT_TRUE(all.startsWith(QStringLiteral("Все картинки ("))) << all.toStdString();
  // Takes the patterns out of the last brackets. From "X (*.bmp *.jpg)" mid leaves "*.bmp *.jpg)",
  // chopped drops the closing bracket and split gives the two entries "*.bmp" and "*.jpg".
  const QStringList patterns = all.mid(all.lastIndexOf('(') + 1).chopped(1).split(' ');
  // Both sides are checked for each extension: the picture class must know it and the filter must
  // list it. A format known to the class but absent from the filter would be hidden from the user
  // in the dialog.
  for (const char* extension : {"bmp", "jpg", "jpeg", "jpe", "gif", "png", "ico", "emf", "wmf"}) {
    EXPECT_TRUE(plat::TGraphic::FormatOfFileName(std::string("x.") + extension).has_value()) << extension;
    EXPECT_TRUE(patterns.contains(QStringLiteral("*.") + extension)) << extension << " " << all.toStdString();
  }
}

// Converts a GIF and a PNG in turn and checks that the item stays the same one: its tag and the
// picture's size must survive, while the format changes.
TEST_F(MainFormEditorTest, PicturesConvertToJpegKeepingTheirItem) {
  FocusEditor();
  for (const char* format : {"GIF", "PNG"}) {
    SCOPED_TRACE(format);
    InsertPicture(PictureFile(std::string("p.") + QString::fromLatin1(format).toLower().toStdString(), format, 30, 20));
    // Set before the conversion, so that the check below shows whether the tag is carried over to
    // the new picture.
    Editor->SetCurrentTag(u"tag");
    EXPECT_NE(EditMenu().find("Конвертировать в JPEG"), std::string::npos);
    ASSERT_TRUE(Fixture.Act("actImageConvertJpeg").isEnabled());
    Fixture.Act("actImageConvertJpeg").trigger();
    const plat::TRVPictureInfo info = Editor->GetCurrentPictureInfo();
    EXPECT_EQ(info.Graphic->Format(), plat::TGraphicFormat::gfJPEG);
    // PictureFile ignores the size it is given for a GIF and copies the 1 x 1 picture of the test
    // data.
    const QSize size = std::string(format) == "GIF" ? QSize(1, 1) : QSize(30, 20);
    EXPECT_EQ(QSize(info.Graphic->Width(), info.Graphic->Height()), size);
    EXPECT_EQ(info.Tag, u"tag");
    // Transparent parts became white.
    const QRgb pixel = info.Graphic->Image().pixel(0, 0);
    // For the PNG, green 30 at alpha 128 over white gives about 15 + 127 = 142. Dropping the alpha
    // would leave about 30 and a black background about 15, both below the limit.
    EXPECT_GT(qGreen(pixel), 100);
    EXPECT_EQ(Fixture.Form().StatusBarLabel->text().toStdString(), "Изображение сконвертировано");
    // A JPEG is not converted again.
    EditMenu();
    EXPECT_FALSE(Fixture.Act("actImageConvertJpeg").isEnabled());
    Editor->moveCursor(QTextCursor::End);
  }
}

// Saves a GIF and a PNG to files and compares the bytes with the source. It also checks the name
// and filter the dialog proposes, first with the name the picture was inserted under and then with
// that name cleared.
TEST_F(MainFormEditorTest, APictureIsSavedUnderItsNameOrAPictureName) {
  FocusEditor();
  const std::string gif = PictureFile("saved.gif", "GIF");
  InsertPicture(gif);
  const std::string target = Fixture.Folder().File("out.gif");
  ChooseInDialog(target);
  Fixture.Act("actImageSaveToFile").trigger();
  EXPECT_EQ(Offered, "saved.gif / CompuServe GIF Image (*.gif)");
  // The file is written byte for byte, without encoding the picture again.
  EXPECT_EQ(FileBytes(target), FileBytes(gif));
  // Without a name: "Picture" and the format's extension, "." for the others.
  plat::TRVPictureInfo info = Editor->GetCurrentPictureInfo();
  info.Name.clear();
  // The info is a copy, so the cleared name reaches the picture only when it is set back.
  Editor->SetCurrentPictureInfo(info);
  ChooseInDialog(Fixture.Folder().File("x.gif"));
  Fixture.Act("actImageSaveToFile").trigger();
  EXPECT_EQ(Offered, "Picture.gif / CompuServe GIF Image (*.gif)");
  Editor->moveCursor(QTextCursor::End);
  InsertPicture(PictureFile("unnamed.png", "PNG"));
  // Read again because the current item is now the PNG; the old copy still describes the GIF.
  info = Editor->GetCurrentPictureInfo();
  info.Name.clear();
  Editor->SetCurrentPictureInfo(info);
  const std::string png = Fixture.Folder().File("png-out");
  ChooseInDialog(png);
  Fixture.Act("actImageSaveToFile").trigger();
  EXPECT_EQ(Offered, "Picture. / Все файлы (*)");
  // The target has no extension, yet the PNG's bytes arrive unchanged: the name does not decide
  // the format here.
  EXPECT_EQ(FileBytes(png), FileBytes(Fixture.Folder().File("unnamed.png")));
}

// A picture chosen in a folder makes the picture dialogs open there next.
TEST_F(MainFormEditorTest, PictureDialogsOpenInTheFolderOfThePictureLastChosen) {
  FocusEditor();
  const std::string folder = Fixture.Folder().File("картинки");
  std::filesystem::create_directory(folder);
  // PictureFile puts the name below the fixture's folder, so the picture lands in the new
  // subfolder. Choosing it there is what moves the place where the dialogs open.
  InsertPicture(PictureFile("картинки/суп.png", "PNG"));
  // Both dialogs are cancelled, so the first one leaves the remembered folder alone and the second
  // must open there too.
  for (const char* action : {"actImageSaveToFile", "actInsertPicture"}) {
    SCOPED_TRACE(action);
    std::string shown;
    AnswerFileDialog("", [&shown](QFileDialog& Dialog) { shown = Dialog.directory().absolutePath().toStdString(); });
    Fixture.Act(action).trigger();
    EXPECT_EQ(shown, folder);
  }
}

TEST_F(MainFormEditorTest, RestoreSizeGivesThePictureItsOwnSize) {
  FocusEditor();
  InsertPicture(PictureFile("size.png", "PNG", 40, 30));
  // 10 x 5 differs from 40 x 30 in width, height and proportion, so the command has to set both
  // values again.
  Editor->SetCurrentItemExtraIntProperty(plat::TRVExtraItemProperty::rvepImageWidth, 10);
  Editor->SetCurrentItemExtraIntProperty(plat::TRVExtraItemProperty::rvepImageHeight, 5);
  Fixture.Act("actImageRestoreSize").trigger();
  EXPECT_EQ(Editor->GetCurrentItemExtraIntProperty(plat::TRVExtraItemProperty::rvepImageWidth), 40);
  EXPECT_EQ(Editor->GetCurrentItemExtraIntProperty(plat::TRVExtraItemProperty::rvepImageHeight), 30);
}

// Follows one link through its life: it is inserted by the dialog, copied to the clipboard, opened
// and removed again. The menu is compared along the way, since its link submenu appears only with
// the caret in a link.
TEST_F(MainFormEditorTest, LinksAreInsertedCopiedAndRemoved) {
  FocusEditor();
  Editor->InsertText(u"Рецепт ");
  WhenModal<TLinkForm>([](TLinkForm& Dialog) {
    Dialog.TextEdit->setText(QStringLiteral("сайт"));
    Dialog.UrlEdit->setText(QStringLiteral("example.org"));
    Dialog.accept();
  });
  Fixture.Act("actLinkInsert").trigger();
  // One step back from the end puts the caret inside the link's text, where the tag and the style
  // read below are those of the link.
  Editor->moveCursor(QTextCursor::Left);
  EXPECT_EQ(Editor->GetCurrentTag(), u"http://example.org");
  const int linkStyle = Editor->CurTextStyleNo();
  EXPECT_TRUE(Editor->Style().TextStyles[linkStyle].Jump);
  EXPECT_EQ(EditMenu().find("Гиперссылка...\nГиперссылка\n") != std::string::npos, false);
  // Lines with two blanks in front are the items of the submenu named in the line above them.
  EXPECT_NE(EditMenu().find("-\nГиперссылка\n  Гиперссылка...\n  Открыть\n"), std::string::npos) << EditMenu();
  Fixture.Act("actLinkCopy").trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "http://example.org");
  {
    // Lives only in this block: the address ends up in Urls instead of a browser, and the handler
    // for http is withdrawn at the closing brace.
    TUrlCatcher browser{"http"};
    Fixture.Act("actLinkOpen").trigger();
    ASSERT_EQ(browser.Urls.size(), 1);
    EXPECT_EQ(browser.Urls[0].toString().toStdString(), "http://example.org");
  }
  // Removing the link takes away its address and its link style but leaves the words, as the plain
  // text below shows.
  Fixture.Act("actLinkDelete").trigger();
  EXPECT_EQ(Editor->GetCurrentTag(), u"");
  EXPECT_FALSE(Editor->Style().TextStyles[Editor->CurTextStyleNo()].Jump);
  EXPECT_EQ(Editor->toPlainText().toStdString(), "Рецепт сайт");
  EXPECT_EQ(EditMenu().find("-\nГиперссылка\n"), std::string::npos);
  Editor->moveCursor(QTextCursor::End);
  Fixture.Act("actEditorInsertCelsius").trigger();
  EXPECT_EQ(Editor->toPlainText().toStdString(), "Рецепт сайт°C");
  EXPECT_TRUE(Form->isModified);
}

// A link to another recipe moves the tree there, storing the edited item first; the
// edit command then starts on the recipe the link led to.
TEST_F(MainFormEditorTest, ARecipeLinkOpensItsItemAndEditStartsThere) {
  QTreeWidgetItem* section = Form->TreeView->topLevelItem(0);
  Form->TreeView->setCurrentItem(section->child(0));
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Form->TreeChangeTimer->isActive(); }, 2000));
  // The link will lead to the third item of the section, while the first one is being edited, so
  // the move can be seen in the tree.
  const std::int32_t target = NodeDataOf(section->child(2))->ID;
  FocusEditor();
  // A link within the book has "recipe:" and the item's ID as its address.
  Editor->InsertText(u"к соусу", u"recipe:" + QString::number(target).toStdU16String());
  Editor->moveCursor(QTextCursor::Left);
  Fixture.Act("actLinkOpen").trigger();
  // The move in the tree also takes effect only when its timer has run out.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Form->TreeChangeTimer->isActive(); }, 2000));
  EXPECT_EQ(Form->TreeView->currentItem(), section->child(2));
  EXPECT_EQ(Form->ShownItemID(), target);
  // The insertion had changed the first item; a cleared flag after the move agrees with its having
  // been stored.
  EXPECT_FALSE(Form->isModified);
  // The focus leaves the editor, so that the edit command starts from the item current in the
  // tree.
  Form->TreeView->setFocus();
  Fixture.Form().UpdateActions();
  Fixture.Act("actRecipeEdit").trigger();
  EXPECT_EQ(Form->PageControl->currentWidget(), Form->TabEdit);
  // The whole name is selected and focused, so typing would replace it.
  EXPECT_EQ(Form->NameEdit->selectedText(), section->child(2)->text(0));
  EXPECT_TRUE(Form->NameEdit->hasFocus());
  // A link to a recipe that is gone leaves the tree where it was.
  FocusEditor();
  // No item of the small book has this ID, so opening the link must end in a message.
  Editor->InsertText(u"пропавший", u"recipe:999999");
  Editor->moveCursor(QTextCursor::Left);
  Fixture.Act("actLinkOpen").trigger();
  // Stops the test unless there is exactly one box, as the next line reads the first entry.
  ASSERT_EQ(Boxes.Boxes.size(), 1u);
  EXPECT_NE(Boxes.Boxes[0].find("Этот рецепт (раздел) не найден"), std::string::npos) << Boxes.Boxes[0];
  EXPECT_EQ(Form->TreeView->currentItem(), section->child(2));
}

// Puts the caret in plain text, at a picture and in a table, and compares the menu each time. The
// items for pictures and tables must appear only with the caret at such an item.
TEST_F(MainFormEditorTest, EditorMenuShowsWhatTheCaretItemOffers) {
  FocusEditor();
  Editor->InsertText(u"текст");
  const std::string text = EditMenu();
  EXPECT_EQ(text.find("Конвертировать в JPEG"), std::string::npos);
  EXPECT_EQ(text.find("Свойства картинки..."), std::string::npos);
  EXPECT_EQ(text.find("Свойства таблицы..."), std::string::npos);
  // Either wording of the list item will do. If "Списки..." is there, the expression is 0, which
  // differs from npos; if not, the position of "Список..." is tested instead.
  EXPECT_NE(text.find("Списки...") == std::string::npos ? text.find("Список...") : 0, std::string::npos);
  InsertPicture(PictureFile("menu.jpg", "JPEG"));
  const std::string picture = EditMenu();
  EXPECT_NE(picture.find("-\nКонвертировать в JPEG\nСохранить изображение в файл...\nВосстановить исходный размер\n"),
            std::string::npos)
      << picture;
  EXPECT_NE(picture.find("Свойства картинки..."), std::string::npos);
  // For a JPEG the menu still lists the conversion, but the command is disabled.
  EXPECT_FALSE(Fixture.Act("actImageConvertJpeg").isEnabled());
  Editor->moveCursor(QTextCursor::End);
  Editor->InsertTable(2, 2);
  // Moves the caret forward from position 0 until it stands in a table cell, since the menu goes
  // by the caret. The limit of 100 steps ends the loop if no table was inserted.
  for (int position = 0; !Editor->textCursor().currentTable() && position < 100; ++position) {
    QTextCursor caret = Editor->textCursor();
    caret.setPosition(position);
    Editor->setTextCursor(caret);
  }
  EXPECT_NE(EditMenu().find("Свойства таблицы..."), std::string::npos);
}

TEST_F(MainFormEditorTest, CopySelectAllAndFindWorkOnTheShownViewOrTheEditor) {
  FocusEditor();
  Editor->InsertText(u"морковь и лук");
  Fixture.Form().RVActions->Action(plat::TRVActionId::SelectAll)->trigger();
  Fixture.Form().UpdateActions();
  // Copy is on because select all has just made a selection and the commands were refreshed after
  // it.
  EXPECT_TRUE(Fixture.Form().RVActions->Action(plat::TRVActionId::Copy)->isEnabled());
  Fixture.Form().RVActions->Action(plat::TRVActionId::Copy)->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "морковь и лук");
  // Find: the dialog opens when it has no text, then searches from the caret.
  Editor->moveCursor(QTextCursor::Start);
  // The first call only opens the dialog, as there is no text to look for. The second, with "лук"
  // entered, selects the word; the third goes on behind that only match, finds nothing more and
  // brings the warning.
  Fixture.Form().RVActions->Action(plat::TRVActionId::FindNext)->trigger();
  EXPECT_TRUE(Fixture.Form().FindDialog->isVisible());
  Fixture.Form().FindDialog->FindEdit->setText(QStringLiteral("лук"));
  Fixture.Form().RVActions->Action(plat::TRVActionId::FindNext)->trigger();
  EXPECT_EQ(Editor->textCursor().selectedText().toStdString(), "лук");
  EXPECT_TRUE(Boxes.Boxes.empty());
  Fixture.Form().RVActions->Action(plat::TRVActionId::FindNext)->trigger();
  EXPECT_EQ(Boxes.Boxes,
            (Strings{"Поиск|Искомый текст не найден|" + std::to_string(int(QMessageBox::Warning))}));
  // The name field: select all reaches a line edit.
  Fixture.Form().FindDialog->hide();
  // Only the active window has the keyboard focus, so the main window is made active again after
  // the find dialog, before its name field asks for the focus.
  QApplication::setActiveWindow(&Fixture.Form());
  Form->NameEdit->setText(QStringLiteral("Борщ"));
  Form->NameEdit->setFocus();
  QApplication::processEvents();
  Fixture.Form().UpdateActions();
  EXPECT_TRUE(Fixture.Form().RVActions->Action(plat::TRVActionId::SelectAll)->isEnabled());
  Fixture.Form().RVActions->Action(plat::TRVActionId::SelectAll)->trigger();
  EXPECT_EQ(Form->NameEdit->selectedText().toStdString(), "Борщ");
}

// Ctrl+Delete would also mean something to a text editor, which deletes the word after the caret.
// The window's shortcut has to get the key first.
TEST_F(MainFormEditorTest, WindowShortcutsComeBeforeTheEditorsOwnKeys) {
  FocusEditor();
  Editor->InsertText(u"слово");
  QAction& remove = Fixture.Act("actRecipeDelete");
  SetActionConnected(remove);
  remove.setEnabled(true);
  // Only the routing of the key is checked here: the delete command itself stays out.
  QObject::disconnect(&remove, &QAction::triggered, nullptr, nullptr);
  int triggered = 0;
  QObject::connect(&remove, &QAction::triggered, [&] { ++triggered; });
  // At the start the whole word lies after the caret, so the editor would have something to delete
  // if the key reached it.
  Editor->moveCursor(QTextCursor::Start);
  QTest::keyClick(Editor, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(triggered, 1);
  EXPECT_EQ(Editor->toPlainText().toStdString(), "слово");
}

// Tiles two book windows first one above the other and then side by side. In each direction they
// must meet without a gap or an overlap.
TEST_F(MainFormEditorTest, TilingPutsWindowsUnderOrBesideEachOther) {
  const std::string second = Fixture.Folder().File("second.lrx");
  std::filesystem::copy_file(Fixture.Folder().File("book.lrx"), second);
  Fixture.Form().LoadFile(second);
  QMdiArea& area = *Fixture.Form().MdiArea;
  // Vertical stacks the windows: each takes the full width of the viewport.
  TileSubWindows(area, Qt::Vertical);
  const QList<TBookForm*> windows = Fixture.Form().FrameOrder();
  ASSERT_EQ(windows.size(), 2);
  const int width = area.viewport()->width();
  EXPECT_EQ(windows[0]->geometry().width(), width);
  EXPECT_EQ(windows[1]->geometry().width(), width);
  EXPECT_EQ(windows[0]->geometry().top(), 0);
  // QRect::bottom() is top + height - 1, hence the 1. A first window of height 300 has its bottom
  // at 299, and the second must begin at 300.
  EXPECT_EQ(windows[1]->geometry().top(), windows[0]->geometry().bottom() + 1);
  TileSubWindows(area, Qt::Horizontal);
  EXPECT_EQ(windows[0]->geometry().left(), 0);
  // QRect::right() counts in the same way: the next free column is right() + 1.
  EXPECT_EQ(windows[1]->geometry().left(), windows[0]->geometry().right() + 1);
  EXPECT_EQ(windows[1]->geometry().height(), area.viewport()->height());
}

}  // namespace
}  // namespace larderix::test
