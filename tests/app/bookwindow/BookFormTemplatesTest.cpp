// The template and picture compression commands of the book window, read back from
// the file after the window is gone: every text of a part in its element style (links
// with a target in the link style, cells and nested tables too), every paragraph in
// the part's paragraph style, pictures untouched; a damaged part and the parts after
// it left as stored and reported; "Применить ко всем" stopped in a step leaves the rows
// before it restyled and the rest byte-identical; compression of the shown item and of
// every row, stopped, and ended by a damaged body.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <optional>
#include <random>

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QMessageBox>
#include <QImageWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QSpontaneKeyEvent>
#include <QWindow>

#include "app/bookstore/BodyFields.h"
#include "app/bookstore/BookStyleSheet.h"
#include "app/bookstore/BookStyles.h"
#include "app/bookstore/OldBookMessages.h"
#include "app/dialogs/ConvertImagesForm.h"
#include "app/progress/Visual.h"
#include "engine/components/datasets/QDBBLOBStream.h"
#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RichViewEdit.h"
#include "tests/app/bookstore/OpenBook.h"
#include "tests/app/bookwindow/ChildApplication.h"
#include "tests/app/bookwindow/CompressedPictures.h"
#include "tests/app/bookwindow/ItemWindow.h"
#include "tests/app/bookwindow/ProgressSteps.h"
#include "tests/app/settings/KillAtCall.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileFaults.h"

namespace larderix::test {
namespace {

using plat::TRVDocument;
using plat::TRVItem;
using plat::TRVItemKind;

const char* const kFields[] = {"Descr", "Struct", "Cook", "Comment"};
using TBodies = std::array<QByteArray, 4>;

const QByteArray kDamagedBody("-8 1 0 not a document", 21);

TRVItem Text(int Style, const std::u16string& Text, bool NewParagraph, const std::u16string& Tag = u"") {
  TRVItem item = TRVItem::MakeText(Style, Text, 0, NewParagraph);
  item.Tag = Tag;
  return item;
}

TRVItem TableOf(int Rows, int Cols, const std::function<void(plat::TRVTable&)>& Fill) {
  auto table = std::make_unique<plat::TRVTable>(Rows, Cols);
  Fill(*table);
  TRVItem item;
  item.Kind = TRVItemKind::Table;
  item.Table = plat::TRVTableHolder(std::move(table));
  return item;
}

std::shared_ptr<const plat::TGraphic> Picture(const char* Format, plat::TGraphicFormat Kind, int Width, int Height) {
  QImage image(Width, Height, QImage::Format_RGB888);
  image.fill(QColor(90, 160, 40));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(QImageWriter(&buffer, Format).write(image));
  return std::make_shared<const plat::TGraphic>(Kind, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), Width,
                                                Height);
}

TRVItem PictureItem(std::shared_ptr<const plat::TGraphic> Graphic, bool NewParagraph) {
  TRVItem item;
  item.Kind = TRVItemKind::Picture;
  item.Picture.Graphic = std::move(Graphic);
  item.NewParagraph = NewParagraph;
  return item;
}

// Calls Visit for every item of Document and of its tables' cells.
void ForEveryItem(const TRVDocument& Document, const std::function<void(const TRVItem&)>& Visit) {
  for (const TRVItem& item : Document.Items) {
    Visit(item);
    if (item.Kind != TRVItemKind::Table) continue;
    for (int row = 0; row < item.Table->RowCount(); ++row)
      for (int col = 0; col < item.Table->ColCount(); ++col)
        ForEveryItem(item.Table->Cell(row, col).Document, Visit);
  }
}

// A book of the item tests whose stored rows the test writes and reads directly.
class BookFormTemplates : public ItemWindowTest {
protected:
  // Runs Change on the book opened apart from the window, its sheet loaded into Editor.
  void WithBook(const std::function<void(TOpenBook&, plat::TRichViewEdit&)>& Change) {
    CloseWindow();
    TOpenBook book(Path, "Direct");
    book.Database.OnNeedRepair = [](qdb::TQDBDatabase&, bool& DoRepair) { DoRepair = true; };
    book.Open();
    plat::TRVStyle sheet;
    plat::TRichViewEdit editor(sheet);
    book.Settings.First();
    ASSERT_TRUE(LoadStyles(book.Settings, editor));
    book.Recipes.SetIndexName("idxID");
    Change(book, editor);
  }

  void WriteBody(std::int32_t ID, const char* Field, const TRVDocument& Document) {
    WithBook([&](TOpenBook& Book, plat::TRichViewEdit& Editor) {
      ASSERT_TRUE(Book.Recipes.FindKey({ID}));
      Editor.Clear();
      for (const TRVItem& item : Document.Items) Editor.AddItem(item, item.NewParagraph ? item.ParaNo : -1);
      Editor.Format();
      Book.Recipes.Edit();
      SaveEditorToField(Editor, Book.Recipes, Field);
      Book.Recipes.Post();
    });
  }

  void WriteRawBody(std::int32_t ID, const char* Field, const QByteArray& Bytes) {
    WithBook([&](TOpenBook& Book, plat::TRichViewEdit&) {
      ASSERT_TRUE(Book.Recipes.FindKey({ID}));
      Book.Recipes.Edit();
      plat::TByteArrayStream source(Bytes);
      auto field = Book.Recipes.CreateBlobStream(Book.Recipes.FieldByName(Field), plat::TBlobStreamMode::bmWrite);
      dynamic_cast<qdb::TQDBBLOBStream&>(*field).Truncate();
      field->CopyFrom(source, 0);
      field.reset();
      Book.Recipes.Post();
    });
  }

  // The bytes of every row's four bodies, by ID.
  std::map<std::int32_t, TBodies> StoredBodies() {
    std::map<std::int32_t, TBodies> rows;
    WithBook([&](TOpenBook& Book, plat::TRichViewEdit&) {
      for (Book.Recipes.First(); !Book.Recipes.Eof(); Book.Recipes.Next()) {
        TBodies& bodies = rows[Book.Recipes.FieldByName("ID")->AsInteger()];
        for (std::size_t i = 0; i < 4; ++i) {
          auto field = Book.Recipes.CreateBlobStream(Book.Recipes.FieldByName(kFields[i]),
                                                     plat::TBlobStreamMode::bmRead);
          bodies[i].resize(field->Size());
          field->ReadBuffer(bodies[i].data(), std::int32_t(bodies[i].size()));
        }
      }
    });
    return rows;
  }

  // Whether the stored body of a row is wholly in the template style of its part:
  // its texts in Style's text style or, links with a target, in the derived link
  // style, its paragraphs in Style's paragraph style. Check sees each item too.
  bool InTemplateStyle(std::int32_t ID, const char* Field, const TItemStyle& Style,
                       const std::function<void(const TRVItem&, const plat::TRVStyle&)>& Check = {}) {
    bool styled = true;
    WithBook([&](TOpenBook& Book, plat::TRichViewEdit& Editor) {
      ASSERT_TRUE(Book.Recipes.FindKey({ID}));
      ASSERT_TRUE(LoadFieldToEditor(Book.Recipes, Field, Editor));
      const plat::TRVStyle& sheet = Editor.Style();
      const plat::TFontInfo link = LinkStyleOf(*Style.Font);
      ForEveryItem(Editor.Document(), [&](const TRVItem& Item) {
        if (Check) Check(Item, sheet);
        if (!sheet.ParaStyles[Item.ParaNo].IsEqual(*Style.Para)) styled = false;
        if (Item.Kind != TRVItemKind::Text) return;
        const plat::TFontInfo& font = sheet.TextStyles[Item.StyleNo];
        if (!font.IsEqual(Item.Tag.empty() ? *Style.Font : link) && !font.IsEqual(*Style.Font)) styled = false;
      });
    });
    return styled;
  }

  std::int32_t RecipeID(int Index) { return Book.Items[std::size_t(Index)].ID; }
  // The index in the book's order of the first recipe.
  int FirstRecipe() {
    for (std::size_t i = 0; i < Book.Items.size(); ++i)
      if (Book.Items[i].ItemType == biRecipe) return int(i);
    return -1;
  }
};

int JumpStyleOf(const plat::TRVStyle& Sheet) {
  for (int i = 0; i < Sheet.TextStyles.Count(); ++i)
    if (Sheet.TextStyles[i].Jump) return i;
  return -1;
}

TEST_F(BookFormTemplates, TemplateOnOneRecipeRestylesTablesLinksAndParagraphs) {
  const int recipe = FirstRecipe();
  const std::int32_t id = RecipeID(recipe);
  plat::TRVStyle sheet;
  ResetBookStyleSheet(sheet);
  const int jump = JumpStyleOf(sheet);
  ASSERT_GE(jump, 0);
  const auto png = Picture("png", plat::TGraphicFormat::gfPNG, 8, 6);
  TRVDocument body;
  body.Add(Text(0, u"Мука ", true), 0);
  body.Add(Text(jump, u"рецепт", false, u"recipe:12"), -1);
  body.Add(Text(jump, u" не ссылка", false), -1);
  body.Add(PictureItem(png, false), -1);
  body.Add(TableOf(2, 2, [&](plat::TRVTable& Table) {
             Table.Cell(0, 0).Document.Items = {Text(1, u"яйца", true)};
             Table.Cell(1, 1).Document.Items = {TableOf(1, 1, [&](plat::TRVTable& Inner) {
               Inner.Cell(0, 0).Document.Items = {Text(jump, u"соль", true, u"http://example.org/")};
             })};
           }),
           0);
  WriteBody(id, "Struct", body);

  OpenWindow();
  Select(recipe);
  Form->TplCurrent();
  EXPECT_EQ(Host.StatusText, "Шаблон применен");
  EXPECT_FALSE(Form->isModified);
  EXPECT_EQ(TextOf(*Form->edStruct).rfind("Мука рецепт не ссылка", 0), 0u);

  int links = 0, pictures = 0;
  EXPECT_TRUE(InTemplateStyle(id, "Struct", Config->stStruct, [&](const TRVItem& Item, const plat::TRVStyle& Sheet) {
    if (Item.Kind == TRVItemKind::Picture) {
      ++pictures;
      EXPECT_TRUE(std::ranges::equal(Item.Picture.Graphic->Bytes(), png->Bytes()));
    }
    if (Item.Kind != TRVItemKind::Text) return;
    const plat::TFontInfo& font = Sheet.TextStyles[Item.StyleNo];
    if (Item.Tag.empty()) {
      EXPECT_FALSE(font.Jump) << QString::fromStdU16String(Item.Text).toStdString();
      return;
    }
    ++links;
    EXPECT_TRUE(font.Jump);
    EXPECT_EQ(font.JumpCursor, plat::crHandPoint);
    EXPECT_EQ(font.Color, plat::clBlue);
    EXPECT_TRUE(font.Style & plat::fsUnderline);
  }));
  EXPECT_EQ(links, 2);
  EXPECT_EQ(pictures, 1);
  EXPECT_TRUE(InTemplateStyle(id, "Descr", Config->stDescr));
  EXPECT_TRUE(InTemplateStyle(id, "Cook", Config->stCook));
  EXPECT_TRUE(InTemplateStyle(id, "Comment", Config->stComment));
}

TEST_F(BookFormTemplates, DamagedPartStopsTheRowAndIsReported) {
  const int recipe = FirstRecipe();
  const std::int32_t id = RecipeID(recipe);
  WriteRawBody(id, "Cook", kDamagedBody);
  const TBodies before = StoredBodies()[id];

  OpenWindow();
  Select(recipe);
  Boxes.Seen.clear();
  Form->TplCurrent();
  EXPECT_EQ(Host.StatusText, "Шаблон применен с ошибками: 1");
  ASSERT_FALSE(Boxes.Seen.empty());
  EXPECT_EQ(Boxes.Seen.back().Text, "Не удалось применить шаблон к рецепту \"" + Book.Items[std::size_t(recipe)].Name.toStdString() +
                                        "\":\n" + QString::fromUtf8(OldBookReadErrorText).replace('\r', '\n').toStdString());
  EXPECT_EQ(Boxes.Seen.back().Icon, int(QMessageBox::Warning));

  const TBodies after = StoredBodies()[id];
  EXPECT_NE(after[0], before[0]);
  EXPECT_NE(after[1], before[1]);
  EXPECT_EQ(after[2], kDamagedBody);
  EXPECT_EQ(after[3], before[3]);
  EXPECT_TRUE(InTemplateStyle(id, "Descr", Config->stDescr));
  EXPECT_TRUE(InTemplateStyle(id, "Struct", Config->stStruct));
}

void PressStop(TVisual& Visual) { Visual.btnStop->click(); }

TEST_F(BookFormTemplates, ApplyToAllStoppedLeavesLaterRowsAsStored) {
  TTestBookOptions options;
  options.Recipes = 40;
  options.Sections = 2;
  options.TextStyles = 3;
  options.Links = true;
  Book = MakeTestBook(Path, options);
  const auto before = StoredBodies();

  OpenWindow();
  std::optional<TAtStep> stop;
  stop.emplace(*Form, 7, PressStop);
  Form->TplAll();
  const int done = stop->Reached;
  const auto first = std::min_element(Book.Items.begin(), Book.Items.end(),
                                     [](const TTestBookItem& A, const TTestBookItem& B) { return A.ID < B.ID; });
  ASSERT_FALSE(stop->Texts.empty());
  EXPECT_EQ(stop->Texts.front(), first->Name.toStdString());
  stop.reset();
  ASSERT_EQ(done, 7);
  // The status line says how far the run got, not that the template was applied.
  EXPECT_EQ(Host.StatusText, "Остановлено: шаблон применен к 7 из " + std::to_string(Book.Items.size()) + " записей");
  const auto after = StoredBodies();
  ASSERT_EQ(after.size(), before.size());
  int row = 0;
  for (const auto& [id, bodies] : after) {
    SCOPED_TRACE(id);
    if (row++ < done)
      EXPECT_TRUE(InTemplateStyle(id, "Descr", Config->stDescr));
    else
      EXPECT_TRUE(bodies == before.at(id));
  }

  OpenWindow();
  Form->TplAll();
  CloseWindow();
  for (const auto& [id, bodies] : StoredBodies()) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(InTemplateStyle(id, "Descr", Config->stDescr));
    EXPECT_TRUE(InTemplateStyle(id, "Struct", Config->stStruct));
  }
}

// The tree's delayed change coming due in the middle of the run (another item chosen
// just before) moves nothing under it: every row is restyled, and the item chosen is
// shown once the run is over.
TEST_F(BookFormTemplates, TreeChangeDuringApplyToAllRestylesEveryRow) {
  TTestBookOptions options;
  options.Recipes = 20;
  options.Sections = 2;
  options.TextStyles = 3;
  Book = MakeTestBook(Path, options);
  const std::int32_t lastID = std::max_element(Book.Items.begin(), Book.Items.end(), [](const auto& A, const auto& B) {
                                return A.ID < B.ID;
                              })->ID;
  OpenWindow();
  {
    TTreeChangeInStep change(*Form, 3, Form->FindNodeByID(lastID));
    Form->TplAll();
    EXPECT_TRUE(change.Ran());
  }
  EXPECT_EQ(Form->ShownItemID(), lastID);
  for (const auto& [id, bodies] : StoredBodies()) EXPECT_TRUE(InTemplateStyle(id, "Descr", Config->stDescr)) << id;
}

TEST_F(BookFormTemplates, FailedGroupCommitLeavesEveryRowWhole) {
  using qdb::test::FileFaults;
  const auto before = StoredBodies();
  OpenWindow();
  Boxes.Seen.clear();
  {
    FileFaults faults;
    faults.FailFrom(FileFaults::Call::FDataSync, EIO, 1, 100000);
    faults.FailFrom(FileFaults::Call::FSync, EIO, 1, 100000);
    Form->TplAll();
  }
  ASSERT_FALSE(Boxes.Seen.empty());
  EXPECT_EQ(Boxes.Seen.back().Icon, int(QMessageBox::Critical));
  EXPECT_NE(Host.StatusText, "Шаблон применен");
  CloseWindow();
  for (const auto& [id, bodies] : StoredBodies()) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(bodies == before.at(id) || InTemplateStyle(id, "Comment", Config->stComment));
  }
}

// The window system's request to close the book window, in the middle of a run.
TEST_F(BookFormTemplates, CloseRequestDuringApplyToAllIsRefused) {
  OpenWindow();
  {
    TAtStep atStep(*Form, 2, [&](TVisual&) {
      QCloseEvent close;
      QSpontaneKeyEvent::setSpontaneous(&close);
      QCoreApplication::sendEvent(Form->windowHandle(), &close);
    });
    Form->TplAll();
    EXPECT_EQ(atStep.Reached, 2);
  }
  QApplication::processEvents();
  EXPECT_TRUE(Form->isVisible());
  EXPECT_EQ(Host.StatusText, "Шаблон применен");
  for (const auto& [id, bodies] : StoredBodies()) EXPECT_TRUE(InTemplateStyle(id, "Descr", Config->stDescr)) << id;
}

// ---- Compression ----

// A body with a BMP at the top level, one in a table cell and a PNG.
TRVDocument PicturesBody() {
  TRVDocument body;
  body.Add(Text(0, u"Фото:", true), 0);
  body.Add(PictureItem(Picture("bmp", plat::TGraphicFormat::gfBitmap, 64, 48), false), -1);
  body.Add(TableOf(1, 1, [](plat::TRVTable& Table) {
             Table.Cell(0, 0).Document.Items = {PictureItem(Picture("bmp", plat::TGraphicFormat::gfBitmap, 8, 8), true)};
           }),
           0);
  body.Add(PictureItem(Picture("png", plat::TGraphicFormat::gfPNG, 8, 6), true), 0);
  return body;
}

// The formats of a body's pictures in document order, cells included.
std::vector<plat::TGraphicFormat> PictureFormats(plat::TRichViewEdit& Editor) {
  std::vector<plat::TGraphicFormat> formats;
  ForEveryItem(Editor.Document(), [&](const TRVItem& Item) {
    if (Item.Kind == TRVItemKind::Picture || Item.Kind == TRVItemKind::HotPicture)
      formats.push_back(Item.Picture.Graphic->Format());
  });
  return formats;
}

class BookFormImages : public BookFormTemplates {
protected:
  TRVDocument StoredDocument(std::int32_t ID, const char* Field) {
    TRVDocument document;
    WithBook([&](TOpenBook& Book, plat::TRichViewEdit& Editor) {
      ASSERT_TRUE(Book.Recipes.FindKey({ID}));
      ASSERT_TRUE(LoadFieldToEditor(Book.Recipes, Field, Editor));
      document = Editor.Document();
    });
    return document;
  }
  std::vector<plat::TGraphicFormat> StoredFormats(std::int32_t ID, const char* Field) {
    std::vector<plat::TGraphicFormat> formats;
    WithBook([&](TOpenBook& Book, plat::TRichViewEdit& Editor) {
      ASSERT_TRUE(Book.Recipes.FindKey({ID}));
      ASSERT_TRUE(LoadFieldToEditor(Book.Recipes, Field, Editor));
      formats = PictureFormats(Editor);
    });
    return formats;
  }
  // A book of Recipes recipes and no section, each row's preparation holding
  // PicturesBody; the IDs in the rows' order.
  std::vector<std::int32_t> MakePicturesBook(int Recipes) {
    TTestBookOptions options;
    options.Recipes = Recipes;
    options.Sections = 0;
    options.SubSections = 0;
    Book = MakeTestBook(Path, options);
    std::vector<std::int32_t> ids;
    for (const TTestBookItem& item : Book.Items) ids.push_back(item.ID);
    std::sort(ids.begin(), ids.end());
    for (std::int32_t id : ids) WriteBody(id, "Cook", PicturesBody());
    return ids;
  }
  // Answers the compression dialog with Scope's radio button and "Начать конвертацию".
  // (The dialog is kept and shows the scope chosen last; its first showing offers
  // the current recipe.)
  void ChooseScope(int Scope) {
    Boxes.Then([Scope](QWidget& Window) {
      auto& dialog = dynamic_cast<TConvertImagesForm&>(Window);
      EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Сжатие картинок"));
      dialog.ScopeButtons->button(Scope)->click();
      dialog.OkButton->click();
    });
  }
};

using plat::TGraphicFormat;
const std::vector<TGraphicFormat> kBefore = {TGraphicFormat::gfBitmap, TGraphicFormat::gfBitmap, TGraphicFormat::gfPNG};
const std::vector<TGraphicFormat> kAfter = {TGraphicFormat::gfJPEG, TGraphicFormat::gfBitmap, TGraphicFormat::gfPNG};

const char* const kFinished =
    "Конвертация картинок завершена\nДля уменьшения размера файла, сохраните его под новым именем.\nМеню \"Файл -> "
    "Сохранить как...\".";

TEST_F(BookFormImages, CurrentRecipeTopLevelBitmapsBecomeJpegAndAreCommitted) {
  const int recipe = FirstRecipe();
  const std::int32_t id = RecipeID(recipe);
  const QImage photo = Photo(640, 480);
  WriteBody(id, "Struct", EveryPictureKind(photo));
  WriteBody(id, "Cook", PicturesBody());
  const TRVDocument before = StoredDocument(id, "Struct");
  ASSERT_EQ(before.ItemCount(), kPictureKinds);
  ASSERT_EQ(before.Items[1].Picture.Graphic->Bytes()[28], 24);  // a 24-bit BMP
  OpenWindow();
  Select(recipe);
  ChooseScope(0);
  Form->ConvertImages();
  EXPECT_EQ(Host.StatusText, "Конвертация картинок завершена.");
  EXPECT_FALSE(Form->isModified);
  ExpectCompressedLikeThePart(before, StoredDocument(id, "Struct"), photo);
  EXPECT_EQ(StoredFormats(id, "Cook"), kAfter);
}

TEST_F(BookFormImages, CancelLeavesTheFileAsItWas) {
  WriteBody(RecipeID(FirstRecipe()), "Struct", PicturesBody());
  const std::string pristine = FileBytes();
  OpenWindow();
  CloseWindow();
  const std::string opened = FileBytes();
  RestoreFile(pristine);
  OpenWindow();
  Boxes.Then([](QWidget& Window) { dynamic_cast<TConvertImagesForm&>(Window).CancelButton->click(); });
  Form->ConvertImages();
  EXPECT_EQ(Boxes.Left(), 0u);
  CloseWindow();
  EXPECT_TRUE(FileBytes() == opened);
}

TEST_F(BookFormImages, AllRowsStoppedOrEndedByADamagedBody) {
  const std::vector<std::int32_t> ids = MakePicturesBook(10);
  ASSERT_EQ(ids.size(), 10u);
  const std::string pristine = FileBytes();

  struct TCase {
    const char* Name;
    int StopAt;      // 0: no Stop
    int DamagedRow;  // from 1; 0: none
    int Converted;   // -1: the step at Stop less one
  };
  const TCase cases[] = {{"stop", 5, 0, -1}, {"damaged row 4", 0, 4, 3}, {"whole", 0, 0, 10}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    RestoreFile(pristine);
    if (c.DamagedRow > 0) WriteRawBody(ids[std::size_t(c.DamagedRow - 1)], "Descr", kDamagedBody);
    OpenWindow();
    Boxes.Seen.clear();
    ChooseScope(1);
    std::optional<TAtStep> stop;
    stop.emplace(*Form, c.StopAt > 0 ? c.StopAt : int(ids.size()) + 1, PressStop);
    Form->ConvertImages();
    const int converted = c.Converted >= 0 ? c.Converted : stop->Reached - 1;
    ASSERT_GE(stop->Texts.size(), 3u);
    EXPECT_EQ(stop->Texts[2], "Подождите пожалуйста...\n\r обработано 2 из 10 записей.");
    stop.reset();
    // A stopped run says how far it got.
    EXPECT_EQ(Host.StatusText, c.StopAt > 0 ? "Конвертация картинок остановлена: обработано " + std::to_string(converted) +
                                                  " из 10 записей."
                                            : std::string("Конвертация картинок завершена."));
    ASSERT_FALSE(Boxes.Seen.empty());
    EXPECT_EQ(Boxes.Seen.back().Text, kFinished);
    if (c.DamagedRow > 0) {
      ASSERT_GE(Boxes.Seen.size(), 3u);
      const TSeenModal& error = Boxes.Seen[Boxes.Seen.size() - 2];
      const std::string name = [&] {
        for (const TTestBookItem& item : Book.Items)
          if (item.ID == ids[std::size_t(c.DamagedRow - 1)]) return item.Name.toStdString();
        return std::string();
      }();
      EXPECT_EQ(error.Text, QString::fromUtf8(OldBookReadErrorText).replace('\r', '\n').toStdString() +
                                "\nРецепт: " + name);
    }
    CloseWindow();
    for (std::size_t i = 0; i < ids.size(); ++i)
      EXPECT_EQ(StoredFormats(ids[i], "Cook"), int(i) < converted ? kAfter : kBefore) << "row " << i + 1;
  }
}

// The tree's delayed change coming due in the middle of the compression of every row
// moves nothing under it: every row is converted.
TEST_F(BookFormImages, TreeChangeDuringAllRowsConvertsEveryRow) {
  const std::vector<std::int32_t> ids = MakePicturesBook(8);
  OpenWindow();
  ChooseScope(1);
  {
    TTreeChangeInStep change(*Form, 3, Form->FindNodeByID(ids.back()));
    Form->ConvertImages();
    EXPECT_TRUE(change.Ran());
  }
  EXPECT_EQ(Form->ShownItemID(), ids.back());
  CloseWindow();
  for (std::int32_t id : ids) EXPECT_EQ(StoredFormats(id, "Cook"), kAfter) << id;
}

// ---- Runs over every row that fail or die ----

// "Во всех рецептах" in a child process on the book at args[0], killed at the
// args[1]-th file call of the run (0: never; the run's calls are printed then).
QDB_CHILD_SCENARIO(ConvertAllImagesKilled) {
  int calls = 0;
  {
    const TChildApplication application;
    TLoggingBookFormHost host;
    TBookForm form(host);
    form.Open(args.at(0));
    TModalScript boxes;
    boxes.Then([](QWidget& Window) {
      auto& dialog = dynamic_cast<TConvertImagesForm&>(Window);
      dialog.ScopeButtons->button(1)->click();
      dialog.OkButton->click();
    });
    const int killAt = std::stoi(args.at(1));
    KillAtCall killer(killAt > 0 ? killAt : -1);
    form.ConvertImages();
    calls = killer.CallsMade();
  }
  std::cout << calls << std::endl;
  return 0;
}

class BookFormImagesRun : public BookFormImages {
protected:
  // A book of ten recipes, each with bitmaps at the top level of its "Cook".
  void SetUp() override {
    BookFormImages::SetUp();
    TTestBookOptions options;
    options.Recipes = 10;
    options.Sections = 0;
    options.SubSections = 0;
    Book = MakeTestBook(Path, options);
    for (const TTestBookItem& item : Book.Items) WriteBody(item.ID, "Cook", PicturesBody());
  }

  // The pictures in the bodies of every row that do not decode, and bodies that do not
  // read.
  int Undecodable() {
    int faults = 0;
    WithBook([&](TOpenBook& Book, plat::TRichViewEdit& Editor) {
      for (Book.Recipes.First(); !Book.Recipes.Eof(); Book.Recipes.Next())
        for (const char* field : kFields) {
          if (!LoadFieldToEditor(Book.Recipes, field, Editor)) {
            ++faults;
            continue;
          }
          ForEveryItem(Editor.Document(), [&](const TRVItem& Item) {
            if ((Item.Kind == TRVItemKind::Picture || Item.Kind == TRVItemKind::HotPicture) &&
                Item.Picture.Graphic->Image().isNull())
              ++faults;
          });
        }
    });
    return faults;
  }

  // Each row's bodies as Before or as Converted holds them, the pictures decoding.
  void ExpectEveryRowWhole(const std::map<std::int32_t, TBodies>& Before,
                           const std::map<std::int32_t, TBodies>& Converted) {
    const auto rows = StoredBodies();
    ASSERT_EQ(rows.size(), Before.size());
    for (const auto& [id, bodies] : rows) EXPECT_TRUE(bodies == Before.at(id) || bodies == Converted.at(id)) << id;
    EXPECT_EQ(Undecodable(), 0);
  }
};

// A child converting every row is killed at a file call chosen at random, inside the
// commit of a group too: the book holds each row as it was or wholly converted. The
// count of a run's calls varies from run to run (the engine's reads of a shared file
// check the table's counters again once a stretch of reads has aged, which depends on
// the machine's speed), so a child whose run ended before its call came ran to the end:
// its book holds every row converted.
TEST_F(BookFormImagesRun, KilledAnywhereLeavesEveryRowWhollyOldOrConverted) {
  const std::string pristine = FileBytes();
  const auto before = StoredBodies();
  qdb::test::ChildProcess counting = qdb::test::ChildProcess::Start("ConvertAllImagesKilled", {Path, "0"});
  const int calls = std::stoi(counting.ReadLine());
  ASSERT_EQ(counting.Wait(), 0);
  const auto converted = StoredBodies();
  for (const auto& [id, bodies] : converted) ASSERT_NE(bodies[2], before.at(id)[2]) << id;
  std::mt19937 random(39);
  for (int run = 0; run < 20; ++run) {
    const int killAt = 1 + int(random() % unsigned(calls));
    SCOPED_TRACE("killed at call " + std::to_string(killAt) + " of " + std::to_string(calls));
    RestoreFile(pristine);
    qdb::test::ChildProcess child =
        qdb::test::ChildProcess::Start("ConvertAllImagesKilled", {Path, std::to_string(killAt)});
    const int status = child.Wait();
    if (status == 0) {
      EXPECT_EQ(StoredBodies(), converted);
      continue;
    }
    ASSERT_EQ(status, 128 + SIGKILL);
    ExpectEveryRowWhole(before, converted);
  }
}

// A write that fails inside the group's commit: the run ends with the error box, and
// the book holds each row as it was or wholly converted.
TEST_F(BookFormImagesRun, FailedGroupCommitLeavesEveryRowWhole) {
  using qdb::test::FileFaults;
  const std::string pristine = FileBytes();
  const auto before = StoredBodies();
  OpenWindow();
  ChooseScope(1);
  Form->ConvertImages();
  CloseWindow();
  const auto converted = StoredBodies();
  for (const FileFaults::Call call : {FileFaults::Call::PWrite, FileFaults::Call::FDataSync}) {
    SCOPED_TRACE(int(call));
    RestoreFile(pristine);
    OpenWindow();
    Boxes.Seen.clear();
    ChooseScope(1);
    {
      FileFaults faults;
      faults.FailFrom(call, EIO, 1, 100000);
      Form->ConvertImages();
    }
    ASSERT_GE(Boxes.Seen.size(), 2u);
    EXPECT_EQ(Boxes.Seen[Boxes.Seen.size() - 2].Icon, int(QMessageBox::Critical));
    EXPECT_EQ(Boxes.Seen.back().Text, kFinished);
    ExpectEveryRowWhole(before, converted);
  }
}

}  // namespace
}  // namespace larderix::test
