// Converting a book of the older format in a book window: the question, the name of
// the new book, the items in the tree and in "Recipes" with their old IDs, the
// endings of damaged files, failures from the new book's creation on, and the old
// file only ever read.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <cerrno>
#include <cstring>
#include <deque>
#include <iterator>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/bookstore/OldBookMessages.h"
#include "app/bookwindow/BookForm.h"
#include "app/progress/EngineText.h"
#include "app/progress/Visual.h"
#include "platform/rtl/Format.h"
#include "tests/app/bookstore/FileCallLog.h"
#include "tests/app/bookstore/OldBookReading.h"
#include "tests/app/bookstore/OpenBook.h"
#include "tests/app/bookwindow/BookWindowTest.h"
#include "tests/app/bookwindow/ModalScript.h"
#include "tests/app/bookwindow/ProgressSteps.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileFaults.h"

namespace larderix::test {
namespace {

using qdb::test::FileFaults;

const char* const kReadError = "Ошибка чтения файла.\nВозможно файл был поврежден.";

// What the file call log shows of a conversion: the old file opened read-only and
// closed, nothing else.
std::vector<std::string> OnlyRead(const std::string& Path) {
  const std::string name = std::filesystem::path(Path).filename().string();
  return {"open " + name + " read-only", "close " + name};
}

// Boxes show "\r" as a line break.
std::string AsShown(std::string Text) {
  std::replace(Text.begin(), Text.end(), '\r', '\n');
  return Text;
}

std::string Confirmation(const std::string& Path) {
  return "Внимание!\nФайл \"" + Path +
         "\" был создан в одной из предыдущих версий программы.\n"
         "Сейчас будет произведена конвертация файла в новый формат.\n"
         "Настоятельно рекомендуется сделать резервную копию открываемого файла,\n"
         "во избежание возможной потери данных.\n\nНачать конвертацию файла?";
}

// The save dialog answered from a list, one answer a call; cancelled once it is used up.
class TAnsweringHost : public TLoggingBookFormHost {
public:
  std::string ExecuteSaveDialog(const std::string& Filter, const std::string& FileName,
                                const std::string& InitialDir) override {
    TLoggingBookFormHost::ExecuteSaveDialog(Filter, FileName, InitialDir);
    if (Answers.empty()) return {};
    const std::string answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  std::deque<std::string> Answers;
};

class BookFormOldFormat : public BookWindowTest {
protected:
  // Copies the data file into the test's folder, where the conversion reads it.
  std::string OldBook(const std::string& Name) {
    const std::string path = Dir.File(Name);
    std::filesystem::copy_file(OldBookPath(Name), path);
    return path;
  }

  // Converts Path in a new window (the test's script answers the boxes); the window
  // stays in Form. Answers the message of the error raised, "" when none was.
  std::string Convert(const std::string& Path) {
    Form = std::make_unique<TBookForm>(Answering);
    try {
      Form->OpenOldFormat(Path);
    } catch (const std::exception& Error) {
      return Error.what();
    }
    return "";
  }

  // The rows of the book at Path, in the order of their IDs: "ID ParentID Level
  // SortCode ItemType Mark Name". The window is closed first.
  std::vector<std::string> Rows(const std::string& Path) {
    Form.reset();
    TOpenBook book(Path, "Rows");
    book.Open();
    book.Recipes.SetIndexName("idxID");
    std::vector<std::string> rows;
    for (book.Recipes.First(); !book.Recipes.Eof(); book.Recipes.Next()) {
      auto field = [&](const char* Name) { return book.Recipes.FieldByName(Name)->AsInteger(); };
      rows.push_back(plat::Format(
          "%d %d %d %d %d %d %s",
          {field("ID"), field("ParentID"), field("Level"), field("SortCode"), field("ItemType"), field("Mark"),
           EngineText(book.Recipes.FieldByName("Name")->AsString()).toStdString()}));
    }
    return rows;
  }

  // The composed view of the item of ID, the book at Path opened in a new window; the
  // view described as DescribeDocument does.
  std::string ComposedView(const std::string& Path, std::int32_t ID) {
    Form = std::make_unique<TBookForm>(Host);
    Form->resize(900, 600);
    Form->show();
    Form->Open(Path);
    Form->TreeView->setCurrentItem(Form->FindNodeByID(ID));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->TreeChangeTimer->isActive(); }, 2000));
    QApplication::processEvents();
    return DescribeDocument(Form->Viewer->Document(), Form->rvStyle);
  }

  // The tree's captions, depth first, each indented by its level.
  std::vector<std::string> Tree() {
    std::vector<std::string> captions;
    for (QTreeWidgetItemIterator it(Form->TreeView); *it; ++it) {
      int level = 0;
      for (QTreeWidgetItem* above = (*it)->parent(); above; above = above->parent()) ++level;
      captions.push_back(std::string(std::size_t(level) * 2, ' ') + (*it)->text(0).toStdString());
    }
    return captions;
  }

  TAnsweringHost Answering;
  std::unique_ptr<TBookForm> Form;
  std::string Target = Dir.File("Новая.lrx");
};

TEST_F(BookFormOldFormat, TheSixItemBookOfEveryVersion) {
  for (int version = 0; version <= 7; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    const std::string name = "six-items-v" + std::to_string(version) + ".bin";
    const std::string path = OldBook(name);
    const std::string before = FileBytes(path);
    const std::string target = Dir.File("v" + std::to_string(version) + ".lrx");
    Answering.Answers = {target};
    const bool texts = version == 1 || version == 2;
    TModalScript boxes;
    if (version < 7) boxes.Press("Да");
    if (!texts) boxes.Press("OK");
    std::vector<std::string> calls;
    {
      TFileCallLog log({path});
      ASSERT_EQ(Convert(path), "");
      calls = log.Calls();
    }
    EXPECT_EQ(calls, OnlyRead(path));
    EXPECT_EQ(FileBytes(path), before);

    std::size_t box = 0;
    if (version < 7) {
      ASSERT_GT(boxes.Seen.size(), box);
      EXPECT_EQ(boxes.Seen[box].Text, Confirmation(path));
      EXPECT_EQ(boxes.Seen[box].Buttons, (QStringList{"Да", "Нет"}));
      ++box;
    }
    if (!texts) {
      ASSERT_GT(boxes.Seen.size(), box);
      EXPECT_EQ(boxes.Seen[box].Caption, "Конвертация");
      EXPECT_EQ(boxes.Seen[box].Icon, QMessageBox::Warning);
      EXPECT_EQ(boxes.Seen[box].Text, AsShown(BodiesLeftEmptyText(name, 6)));
      ++box;
    }
    EXPECT_EQ(boxes.Seen.size(), box);

    EXPECT_EQ(Form->FileName(), target);
    EXPECT_EQ(Form->windowTitle().toStdString().find("v" + std::to_string(version)) != std::string::npos, true);
    EXPECT_EQ(Answering.StatusText.rfind("Файл загружен за ", 0), 0u) << Answering.StatusText;
    ASSERT_NE(Form->TreeView->currentItem(), nullptr);
    EXPECT_EQ(Form->TreeView->currentItem()->text(0).toStdString(), "Супы");
    EXPECT_EQ(Tree(), (std::vector<std::string>{"Супы", "  Борщ", "Выпечка", "  Пироги", "    Пирог с капустой",
                                                "  Блины"}));
    const std::string raised = version == 1 ? "3" : "2";
    const std::string raisedMore = version == 1 ? "4" : "3";
    EXPECT_EQ(Rows(target), (std::vector<std::string>{
                                "1 0 0 0 0 0 Супы",
                                "2 0 0 1 0 0 Выпечка",
                                "3 2 1 0 0 0 Пироги",
                                "10 1 1 0 1 " + raised + " Борщ",
                                "11 3 2 0 1 " + raisedMore + " Пирог с капустой",
                                "12 2 1 1 1 0 Блины",
                            }));
    // Reopened, the texts of versions 1 and 2 show in their styles, which the new book
    // stored with them.
    // The title and headings in their element styles, then the bodies: version 1's
    // lines in the parts' styles (the description's colour, the ingredients' bold),
    // version 2's bold red runs and picture.
    if (version == 1) {
      EXPECT_EQ(ComposedView(target, 10),
                "{c=993300}Борщ¶{c=A42100}Красный суп¶{c=993300}Состав¶{b}Свёкла¶{b}Капуста¶{b}Картофель¶{b}Мясо¶"
                "{c=993300}Приготовление¶Варить¶¶два часа¶{c=993300}Примечание¶Подавать со сметаной");
    } else if (version == 2) {
      EXPECT_EQ(ComposedView(target, 10),
                "{c=993300}Борщ¶Красный {b c=FF0000}свекольный¶суп с картинкой {picture PNG 1x2}¶{c=993300}Состав¶"
                "Свёкла {b c=FF0000}важно¶Капуста Картофель Мясо¶{c=993300}Приготовление¶Варить {b c=FF0000}важно¶"
                "два часа¶{c=993300}Примечание¶Подавать со сметаной {b c=FF0000}важно¶конец");
    }
  }
}

// Files the conversion cannot take whole, and how each ends: the error raised (with
// no question asked and no book made), or the items kept before the damage with the
// message shown after the window took the new book.
TEST_F(BookFormOldFormat, DamagedFiles) {
  struct TCase {
    const char* File;
    const char* Raised;  // "" when the conversion ends with a book
    bool Asks;
    int Rows;
    std::string Box;  // the box after the conversion, "" for none
  };
  const TCase cases[] = {
      {"damaged-header-7.bin", kReadError, false, 0, ""},
      {"damaged-header-8.bin", kReadError, false, 0, ""},
      {"damaged-header-12.bin", kReadError, false, 0, ""},
      {"damaged-count-minus-1.bin", kReadError, false, 0, ""},
      {"damaged-version-8.bin", "Неизвестная версия файла", false, 0, ""},
      {"damaged-version-65535.bin", "Неизвестная версия файла", false, 0, ""},
      {"damaged-signature.bin", "Неизвестный формат файла", false, 0, ""},
      {"damaged-count-8.bin", "", true, 6, "Ожидалось 8 элементов, а загружено 6.\nВозможно файл поврежден."},
      {"damaged-body-past-end.bin", "", true, 2, kReadError},
      {"damaged-cut-in-rating.bin", "", true, 5, kReadError},
      {"damaged-huge-body-length.bin", "", true, 0, kReadError},
      {"damaged-negative-body-length.bin", "", true, 6, ""},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.File);
    const std::string path = OldBook(test.File);
    const std::string before = FileBytes(path);
    const std::string target = Dir.File(std::string(test.File) + ".lrx");
    Answering.Answers = {target};
    TModalScript boxes;
    if (test.Asks) boxes.Press("Да");
    if (!test.Box.empty()) boxes.Press("OK");
    std::vector<std::string> calls;
    std::string raised;
    {
      TFileCallLog log({path});
      raised = AsShown(Convert(path));
      calls = log.Calls();
    }
    EXPECT_EQ(calls, OnlyRead(path));
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(raised, test.Raised);
    if (*test.Raised) {
      EXPECT_TRUE(boxes.Seen.empty());
      EXPECT_FALSE(std::filesystem::exists(target));
      continue;
    }
    ASSERT_EQ(boxes.Seen.size(), test.Box.empty() ? 1u : 2u);
    if (!test.Box.empty()) {
      EXPECT_EQ(boxes.Seen[1].Text, test.Box);
      EXPECT_EQ(boxes.Seen[1].Icon, QMessageBox::Critical);
    }
    // The window took the book before the message: named, its sheet stored.
    EXPECT_EQ(Form->FileName(), target);
    EXPECT_EQ(Answering.StatusText.rfind("Файл загружен за ", 0), 0u);
    EXPECT_EQ(int(Rows(target).size()), test.Rows);
  }
}

TEST_F(BookFormOldFormat, IDsTheTreeCannotTakeAsTheyStand) {
  const std::string path = OldBook("odd-ids-v1.bin");
  Answering.Answers = {Target};
  TModalScript boxes;
  boxes.Press("Да");
  {
    TFileCallLog log({path});
    ASSERT_EQ(Convert(path), "");
    EXPECT_EQ(log.Calls(), OnlyRead(path));
  }
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Первый", "  Под первым", "Раньше раздела", "Раздел",
                                              "Второй с тем же ID", "Отрицательный", "Большой"}));
  std::vector<std::string> rows = Rows(Target);
  // The second item of ID 5 took the engine's next ID (21, one above the highest so
  // far); the item of ID 21 that follows is then one met before as well, and its
  // parent 5 the first item of that ID.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "-5 0 0 4 1 0 Отрицательный",
                      "5 0 0 0 0 0 Первый",
                      "7 0 0 2 0 0 Раздел",
                      "20 0 0 1 1 2 Раньше раздела",
                      "21 0 0 3 0 0 Второй с тем же ID",
                      "22 5 1 0 1 0 Под первым",
                      "70000 0 0 5 1 0 Большой",
                  }));
  TOpenBook book(Target, "After");
  book.Open();
  book.Recipes.Insert();
  book.Recipes.FieldByName("Name")->SetAsString("x");
  book.Recipes.Post();
  EXPECT_EQ(book.Recipes.FieldByName("ID")->AsInteger(), 70001);
}

// The tree's delayed change coming due in the middle of the conversion moves nothing
// under it: the new book holds each item once, as a conversion left alone makes it.
TEST_F(BookFormOldFormat, TreeChangeDuringTheConversionImportsEveryItemOnce) {
  const std::string path = OldBook("six-items-v7.bin");
  const std::string alone = Dir.File("alone.lrx");
  Answering.Answers = {alone};
  TModalScript boxes;  // the warning that the bodies are left empty, after each run
  ASSERT_EQ(Convert(path), "");
  const std::vector<std::string> expected = Rows(alone);
  ASSERT_EQ(expected.size(), 6u);

  Answering.Answers = {Target};
  Form = std::make_unique<TBookForm>(Answering);
  {
    TTreeChangeInStep change(*Form, 3, nullptr);
    Form->OpenOldFormat(path);
    EXPECT_TRUE(change.Ran());
  }
  EXPECT_EQ(Tree().size(), 6u);
  EXPECT_EQ(Rows(Target), expected);
}

TEST_F(BookFormOldFormat, ALongNameIsCutInTreeAndRow) {
  const std::string path = OldBook("long-name-v1.bin");
  Answering.Answers = {Target};
  TModalScript boxes;
  boxes.Press("Да");
  {
    TFileCallLog log({path});
    ASSERT_EQ(Convert(path), "");
    EXPECT_EQ(log.Calls(), OnlyRead(path));
  }
  std::string cut;
  for (int i = 0; i < 255; ++i) cut += "Д";
  EXPECT_EQ(Form->TreeView->topLevelItem(1)->text(0).toStdString(), cut);
  EXPECT_EQ(Rows(Target)[1], "2 0 0 1 0 0 " + cut);
}

TEST_F(BookFormOldFormat, NoBookWhenTheQuestionIsDeclinedOrTheDialogCancelled) {
  const std::string path = OldBook("six-items-v1.bin");
  {
    TModalScript boxes;
    boxes.Press("Нет");
    Answering.Answers = {Target};
    TFileCallLog log({path});
    EXPECT_EQ(Convert(path), "Открытие файла прервано");
    EXPECT_EQ(log.Calls(), OnlyRead(path));
    EXPECT_TRUE(Answering.Calls("SaveDialog").empty());
  }
  {
    TModalScript boxes;
    boxes.Press("Да");
    Answering.Answers = {};
    TFileCallLog log({path});
    EXPECT_EQ(Convert(path), "");
    EXPECT_EQ(log.Calls(), OnlyRead(path));
    EXPECT_EQ(Answering.Calls("SaveDialog").size(), 1u);
    EXPECT_FALSE(Form->DB.Connected());
    EXPECT_EQ(Form->TreeView->topLevelItemCount(), 0);
  }
  // Only the old book is in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 1);
}

TEST_F(BookFormOldFormat, TheOldFileIsRefusedAsTheTarget) {
  const std::string path = OldBook("six-items-v7.bin");
  const std::string link = Dir.File("link.lrx");
  std::filesystem::create_symlink(path, link);
  const std::string before = FileBytes(path);
  for (const std::string& same : {path, link}) {
    SCOPED_TRACE(same);
    Answering.Answers = {same, Target};
    TModalScript boxes;
    boxes.Press("OK").Press("OK");
    {
      TFileCallLog log({path});
      ASSERT_EQ(Convert(path), "");
      EXPECT_EQ(log.Calls(), OnlyRead(path));
    }
    // The refusal, then the warning that the texts of this version stay empty.
    ASSERT_EQ(boxes.Seen.size(), 2u);
    EXPECT_EQ(boxes.Seen[0].Text,
              "Нельзя сохранить новую книгу поверх конвертируемого файла.\nВыберите другое имя.");
    EXPECT_EQ(boxes.Seen[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(Form->FileName(), Target);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(Rows(Target).size(), 6u);
    std::filesystem::remove(Target);
  }
}

// Writes or syncs that fail from any point from the new book's creation on: the cause
// in the conversion's message, no file at the target, the old file as it was.
TEST_F(BookFormOldFormat, AFailingWriteOrSyncLeavesNoBook) {
  const std::string path = OldBook("six-items-v7.bin");
  const std::string before = FileBytes(path);
  for (FileFaults::Call call : {FileFaults::Call::PWrite, FileFaults::Call::FDataSync, FileFaults::Call::FSync}) {
    for (int error : {ENOSPC, EIO}) {
      for (int failing = 1;; ++failing) {
        SCOPED_TRACE(plat::Format("call %d, errno %d, number %d", {int(call), error, failing}));
        ASSERT_LT(failing, 400);
        Answering.Answers = {Target};
        TModalScript boxes;
        std::string raised;
        int calls = 0;
        {
          FileFaults faults;
          // The engine writes a page again after one failure: the fault lasts.
          faults.FailFrom(call, error, failing, failing + 10000);
          TFileCallLog log({path});
          raised = Convert(path);
          calls = faults.Calls(call);
          EXPECT_EQ(log.Calls(), OnlyRead(path));
        }
        if (calls < failing) {
          // Past the last call of this kind: the conversion went through.
          EXPECT_EQ(raised, "");
          Form.reset();
          std::filesystem::remove(Target);
          break;
        }
        EXPECT_EQ(raised.rfind("Конвертация не выполнена:\r", 0), 0u) << raised;
        EXPECT_NE(raised.find("\rИсходный файл не изменён."), std::string::npos) << raised;
        EXPECT_FALSE(std::filesystem::exists(Target));
        EXPECT_FALSE(Form->DB.Connected());
        EXPECT_EQ(Form->TreeView->topLevelItemCount(), 0);
        EXPECT_EQ(FileBytes(path), before);
        Form.reset();
      }
    }
  }
}

// A target that a book window of this process or another copy of the program holds:
// the creation refuses it, the conversion ends with its cause, and the other book
// keeps its rows and stays usable.
TEST_F(BookFormOldFormat, ATargetOpenElsewhereIsRefusedAndKeepsItsRows) {
  const std::string path = OldBook("six-items-v7.bin");
  const std::string before = FileBytes(path);
  Answering.Answers = {Target};
  {
    TModalScript boxes;
    ASSERT_EQ(Convert(path), "");
  }
  const std::vector<std::string> rows = Rows(Target);
  ASSERT_EQ(rows.size(), 6u);
  const std::string refused = "Конвертация не выполнена:\rCannot create file: '" + Target +
                              "' Error code: " + std::to_string(EBUSY) + ". ErrorMessage: " + std::strerror(EBUSY) +
                              " - Native error: 30361\rИсходный файл не изменён.";
  // Converts again onto the held target: refused, the old file only read.
  const auto convertOntoHeldTarget = [&] {
    Answering.Answers = {Target};
    TFileCallLog log({path});
    EXPECT_EQ(Convert(path), refused);
    EXPECT_EQ(log.Calls(), OnlyRead(path));
    EXPECT_FALSE(Form->DB.Connected());
    EXPECT_EQ(FileBytes(path), before);
  };
  {
    SCOPED_TRACE("another book window");
    TBookForm other(Host);
    other.Open(Target);
    convertOntoHeldTarget();
    EXPECT_EQ(other.TreeView->topLevelItemCount(), 2);
  }
  EXPECT_EQ(Rows(Target), rows);
  {
    SCOPED_TRACE("another process");
    // The child opens the book as a second copy of the program would.
    qdb::test::ChildProcess child = qdb::test::ChildProcess::Start("KeepBookOpen", {Target});
    ASSERT_EQ(child.ReadLine(), "open");
    convertOntoHeldTarget();
    child.WriteLine("go");
    EXPECT_EQ(child.ReadLine(), "committed 7");
    EXPECT_EQ(child.Wait(), 0);
  }
  // The other copy's book took its commit after the refusal (a row of the book
  // tests' child).
  std::vector<std::string> after = Rows(Target);
  ASSERT_EQ(after.size(), 7u);
  after.pop_back();
  EXPECT_EQ(after, rows);
}

TEST_F(BookFormOldFormat, AnOrvenaFileIsNotRead) {
  const std::string path = Dir.File("книга.xtq");
  Form = std::make_unique<TBookForm>(Answering);
  TModalScript boxes;
  {
    TFileCallLog log({path});
    Form->ImportOrvenaCookBook(path);
    EXPECT_TRUE(log.Calls().empty());
  }
  ASSERT_EQ(boxes.Seen.size(), 1u);
  EXPECT_EQ(boxes.Seen[0].Text, "Функция импорта *.xtq не реализована в этой версии...");
  EXPECT_EQ(boxes.Seen[0].Icon, QMessageBox::Information);
  EXPECT_FALSE(Form->DB.Connected());
}

// Pictures of the conversion for a person to look at, written only when
// LARDERIX_SCREENSHOTS names a folder: the question, the progress window of a long
// conversion, the warning about texts left empty, a converted version 2 recipe in the
// composed view.
using BookFormOldFormatLook = BookFormOldFormat;

TEST_F(BookFormOldFormatLook, Screenshots) {
  const char* folder = std::getenv("LARDERIX_SCREENSHOTS");
  if (folder == nullptr) GTEST_SKIP() << "LARDERIX_SCREENSHOTS names no folder";
  const auto save = [&](QWidget& Widget, const char* Name) {
    QApplication::processEvents();
    EXPECT_TRUE(Widget.grab().save(QString::fromUtf8(folder) + QLatin1Char('/') + QLatin1String(Name)));
  };
  const auto saveThenPress = [&](const char* Name, const char* Button) {
    return [&save, Name, Button](QWidget& Box) {
      save(Box, Name);
      for (QAbstractButton* button : qobject_cast<QMessageBox*>(&Box)->buttons())
        if (button->text() == Button) return button->click();
    };
  };
  {
    // Six hundred copies of the six items make a conversion long enough to show its
    // progress, which is taken once a third of it is done.
    const std::string six = FileBytes(OldBookPath("six-items-v1.bin"));
    std::string many = six.substr(0, 9) + std::string("\x10\x0e\x00\x00", 4);
    for (int copy = 0; copy < 600; ++copy) many += six.substr(13);
    const std::string path = Dir.File("Большая.zbk");
    std::ofstream(path, std::ios::binary) << many;
    bool taken = false;
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, [&] {
      TVisual* visual = Form ? Form->findChild<TVisual*>() : nullptr;
      if (taken || !visual || !visual->isVisible() || visual->Progress->value() * 3 < visual->Progress->maximum())
        return;
      taken = true;
      save(*visual, "old-format-progress.png");
    });
    progress.start(20);
    Answering.Answers = {Dir.File("Большая.lrx")};
    TModalScript boxes;
    boxes.Then(saveThenPress("old-format-question.png", "Да"));
    ASSERT_EQ(Convert(path), "");
    EXPECT_TRUE(taken);
  }
  {
    Answering.Answers = {Dir.File("Седьмая.lrx")};
    TModalScript boxes;
    boxes.Then(saveThenPress("old-format-warning.png", "OK"));
    ASSERT_EQ(Convert(OldBook("six-items-v7.bin")), "");
  }
  Answering.Answers = {Dir.File("Вторая.lrx")};
  TModalScript boxes;
  boxes.Press("Да");
  ASSERT_EQ(Convert(OldBook("six-items-v2.bin")), "");
  Form.reset();
  (void)ComposedView(Dir.File("Вторая.lrx"), 10);
  save(*Form, "old-format-v2-recipe.png");
}

}  // namespace
}  // namespace larderix::test
