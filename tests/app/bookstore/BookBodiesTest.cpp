// Recipe bodies and the book's style sheet in a book file: bodies written with a
// sheet read back into a fresh sheet in the same styles, bodies that replace longer
// ones, damaged bodies and sheets refused whole, the settings row given back.

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/bookstore/BodyFields.h"
#include "app/bookstore/BookDatabase.h"
#include "app/bookstore/BookStreamOptions.h"
#include "app/bookstore/BookStyleSheet.h"
#include "app/bookstore/BookStyles.h"
#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RichViewEdit.h"
#include "tests/app/bookstore/OpenBook.h"
#include "tests/app/bookstore/OldBookReading.h"
#include "tests/support/FileFaults.h"

namespace larderix::test {
namespace {

// A book window's rich-text side over a book file: its sheet, the hidden editor and
// one recipe editor sharing it.
struct TBookDesk {
  // The book file must already exist at Path, so the tests call CreateBookDatabase first. The
  // sheet is reset before the book opens, so each desk starts from the same reset styles until
  // LoadStyles replaces them.
  explicit TBookDesk(const std::string& Path) : Book(Path) {
    ResetBookStyleSheet(Sheet);
    Hidden.RVFOptions = HiddenEditorRVFOptions;
    Editor.RVFOptions = EditorRVFOptions;
    Book.Open();
  }

  TOpenBook Book;
  // Hidden and Editor are both built on this sheet, so it is declared before them and destroyed
  // after them. A style added here, or a sheet read through Hidden, is at once the one Editor
  // uses.
  plat::TRVStyle Sheet;
  plat::TRichViewEdit Hidden{Sheet};
  plat::TRichViewEdit Editor{Sheet};
};

std::shared_ptr<const plat::TGraphic> SmallPicture() {
  QImage image(7, 5, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // The width and height given with the encoded bytes repeat those of the QImage above; change
  // them together.
  return std::make_shared<plat::TGraphic>(plat::TGraphicFormat::gfPNG,
                                          std::vector<std::uint8_t>(png.begin(), png.end()), 7, 5);
}

// A recipe in six added text styles and three added paragraph styles, with a list
// item, a picture and a link to another recipe.
std::vector<plat::TRVItem> WriteRecipe(plat::TRVStyle& Sheet) {
  // The reset sheet has text styles 0 to 5 and paragraph styles 0 and 1, so on a fresh desk the
  // added ones are numbered 6 to 11 and 2 to 4. Other tests rely on these numbers.
  std::vector<int> fonts, paras;
  for (int i = 0; i < 6; ++i) {
    plat::TFontInfo font;
    font.FontName = i % 2 ? u"Verdana" : u"DejaVu Serif";
    // Sizes run from 9 to 14, so no two of the six fonts are equal and FindOrAddTextStyle has to
    // add each one.
    font.Size = 9 + i;
    font.Color = 0x102030 * (i + 1);
    font.Style = i % 3 == 0 ? plat::fsBold : 0;
    fonts.push_back(FindOrAddTextStyle(Sheet, font));
  }
  for (int i = 0; i < 3; ++i) {
    plat::TParaInfo para;
    para.Alignment = plat::TRVAlignment(i + 1);
    para.LeftIndent = 10 * (i + 1);
    para.SpaceBefore = 4 * i;
    paras.push_back(FindOrAddParaStyle(Sheet, para));
  }
  std::vector<plat::TRVItem> items;
  // Two texts go to each paragraph style, and the even one opens the paragraph: texts 0 and 1 are
  // in paras[0], 2 and 3 in paras[1], 4 and 5 in paras[2].
  for (int i = 0; i < 6; ++i)
    items.push_back(plat::TRVItem::MakeText(fonts[i], u"Строка " + std::u16string(1, char16_t(u'1' + i)),
                                            paras[i / 2], i % 2 == 0));
  // After the six texts the marker is item 6, its text 7, the picture 8 and the link 9. The
  // reading test addresses the picture and the link by these indexes.
  plat::TRVItem marker;
  marker.Kind = plat::TRVItemKind::ListMarker;
  marker.ParaNo = paras[0];
  items.push_back(marker);
  items.push_back(plat::TRVItem::MakeText(fonts[1], u"пункт", paras[0], false));
  plat::TRVItem picture;
  picture.Kind = plat::TRVItemKind::Picture;
  picture.Picture.Graphic = SmallPicture();
  picture.ParaNo = paras[1];
  items.push_back(picture);
  // The link takes text style 5, the last of the reset sheet, and not an added one, so its number
  // is known even to a window that never loaded the book's sheet.
  plat::TRVItem link = plat::TRVItem::MakeText(5, u"Щи", paras[1], false);
  link.Tag = u"recipe:12";
  items.push_back(link);
  return items;
}

void Show(plat::TCustomRichView& Editor, const std::vector<plat::TRVItem>& Items) {
  Editor.Clear();
  // An item that continues a paragraph is added with -1 in place of its own paragraph number.
  for (const plat::TRVItem& item : Items) Editor.AddItem(item, item.NewParagraph ? item.ParaNo : -1);
  Editor.Format();
}

// The formatting the editor's document shows, position by position.
std::vector<std::string> ShownFormats(plat::TCustomRichView& Editor) {
  std::vector<std::string> formats;
  QTextCursor cursor(Editor.document());
  // QTextCursor::charFormat tells the format of the character before the cursor, so the walk
  // starts at 1. characterCount includes the final paragraph separator, which makes count - 1 the
  // last valid position.
  for (int position = 1; position < Editor.document()->characterCount(); ++position) {
    cursor.setPosition(position);
    const QTextCharFormat character = cursor.charFormat();
    const QTextBlockFormat block = cursor.blockFormat();
    formats.push_back(character.fontFamilies().toStringList().join(",").toStdString() + " " +
                      std::to_string(character.fontPointSize()) + " " +
                      character.foreground().color().name().toStdString() + " " +
                      std::to_string(character.fontWeight()) + " " + std::to_string(int(block.alignment())) + " " +
                      std::to_string(block.leftMargin()) + " " + std::to_string(block.topMargin()));
  }
  return formats;
}

// With NewRow false the table's current row is edited, so there must be one. The field is written
// between Insert or Edit and Post; a transaction, if wanted, is the caller's.
void PostBody(TBookDesk& Desk, plat::TCustomRichView& Editor, bool NewRow) {
  if (NewRow)
    Desk.Book.Recipes.Insert();
  else
    Desk.Book.Recipes.Edit();
  SaveEditorToField(Editor, Desk.Book.Recipes, "Descr");
  Desk.Book.Recipes.Post();
}

QByteArray FieldBytes(qdb::TQDBTable& Table, const std::string& FieldName) {
  // Reads the field of the current row as raw bytes, past any editor, so that tests can compare
  // exactly what is stored.
  auto field = Table.CreateBlobStream(Table.FieldByName(FieldName), plat::TBlobStreamMode::bmRead);
  QByteArray bytes(field->Size(), 0);
  field->ReadBuffer(bytes.data(), std::int32_t(bytes.size()));
  return bytes;
}

void ExpectSameSheet(const plat::TRVStyle& Actual, const plat::TRVStyle& Expected) {
  // A failed ASSERT returns from this helper only, not from the test that called it. It keeps the
  // loops below from indexing past the end of a shorter sheet.
  ASSERT_EQ(Actual.TextStyles.Count(), Expected.TextStyles.Count());
  ASSERT_EQ(Actual.ParaStyles.Count(), Expected.ParaStyles.Count());
  for (int i = 0; i < Expected.TextStyles.Count(); ++i) {
    EXPECT_TRUE(Actual.TextStyles[i].IsEqual(Expected.TextStyles[i])) << i;
    EXPECT_EQ(Actual.TextStyles[i].StyleName, Expected.TextStyles[i].StyleName) << i;
  }
  for (int i = 0; i < Expected.ParaStyles.Count(); ++i) EXPECT_TRUE(Actual.ParaStyles[i].IsEqual(Expected.ParaStyles[i])) << i;
}

TEST_F(BookFileTest, ARecipeReadsBackIntoAFreshSheetInTheStylesItWasWrittenIn) {
  ASSERT_TRUE(CreateBookDatabase(Path));
  std::vector<plat::TRVItem> recipe;
  std::vector<std::string> shown;
  // The recipe, its formats and the sheet are kept outside the block, because the writing desk is
  // closed before the reader opens the same file.
  plat::TRVStyle written;
  {
    TBookDesk desk(Path);
    recipe = WriteRecipe(desk.Sheet);
    desk.Editor.show();
    Show(desk.Editor, recipe);
    // From here the reference is what the editor holds after formatting, not the list that was
    // handed to it.
    recipe = desk.Editor.Document().Items;
    shown = ShownFormats(desk.Editor);
    // The six lines alone give 6 × 8 = 48 characters, so a shorter list would mean that the
    // document was not built and the later comparison would prove little.
    ASSERT_GT(shown.size(), 40u);
    PostBody(desk, desk.Editor, true);
    SaveStyles(desk.Book.Settings, desk.Hidden);
    // Saving the sheet needs other options than the hidden editor's usual ones; they must be back
    // in place afterwards.
    EXPECT_EQ(desk.Hidden.RVFOptions, HiddenEditorRVFOptions);
    written = desk.Sheet;
  }
  TBookDesk reader(Path);
  // The sheet has to be read before the body: the body holds only style numbers, and a number the
  // sheet lacks reads as style zero.
  ASSERT_TRUE(LoadStyles(reader.Book.Settings, reader.Hidden));
  ExpectSameSheet(reader.Sheet, written);
  reader.Editor.show();
  reader.Book.Recipes.First();
  ASSERT_TRUE(LoadFieldToEditor(reader.Book.Recipes, "Descr", reader.Editor));
  const std::vector<plat::TRVItem>& read = reader.Editor.Document().Items;
  ASSERT_EQ(read.size(), recipe.size());
  for (std::size_t i = 0; i < recipe.size(); ++i) {
    EXPECT_TRUE(read[i] == recipe[i]) << "item " << i;
  }
  EXPECT_EQ(ShownFormats(reader.Editor), shown);
  EXPECT_TRUE(std::ranges::equal(reader.Editor.GetPictureInfo(8).Graphic->Bytes(), recipe[8].Picture.Graphic->Bytes()));
  EXPECT_EQ(reader.Editor.GetItemTag(9), u"recipe:12");
}

TEST_F(BookFileTest, AShorterBodyLeavesNothingOfTheLongerOne) {
  ASSERT_TRUE(CreateBookDatabase(Path));
  TBookDesk desk(Path);
  desk.Editor.AddTextBlockNLA(std::u16string(3000, u'щ'), 0, 0);
  PostBody(desk, desk.Editor, true);
  desk.Editor.Clear();
  desk.Editor.AddTextBlockNLA(u"суп", 0, 0);
  plat::TByteArrayStream shorter;
  // The expected bytes are taken straight from the editor. If the field kept a tail of the 3000
  // letters, it would be longer than these.
  desk.Editor.SaveRVFToStream(shorter, false);
  PostBody(desk, desk.Editor, false);
  EXPECT_EQ(FieldBytes(desk.Book.Recipes, "Descr"), shorter.Bytes());
}

TEST_F(BookFileTest, BodiesCarryNoStyleTablesAndUnknownNumbersReadAsStyleZero) {
  ASSERT_TRUE(CreateBookDatabase(Path));
  TBookDesk desk(Path);
  const std::vector<plat::TRVItem> recipe = WriteRecipe(desk.Sheet);
  Show(desk.Editor, recipe);
  PostBody(desk, desk.Editor, true);
  // Read into a window whose sheet has only the reset styles.
  plat::TRVStyle resetSheet;
  ResetBookStyleSheet(resetSheet);
  plat::TRichViewEdit reader(resetSheet);
  reader.RVFOptions = EditorRVFOptions;
  ASSERT_TRUE(LoadFieldToEditor(desk.Book.Recipes, "Descr", reader));
  // Unchanged counts show that reading the body added no style to the sheet.
  EXPECT_EQ(resetSheet.TextStyles.Count(), 6);
  EXPECT_EQ(resetSheet.ParaStyles.Count(), 2);
  ASSERT_EQ(reader.ItemCount(), int(recipe.size()));
  for (int i = 0; i < reader.ItemCount(); ++i) {
    if (recipe[std::size_t(i)].Kind != plat::TRVItemKind::Text) continue;
    const int style = recipe[std::size_t(i)].StyleNo;
    // Numbers the reset sheet has are kept and the others become 0: the link stays at 5, while the
    // first line, written in style 6, reads as 0. The recipe's paragraph numbers are 2 to 4, all
    // unknown here, so each paragraph reads as 0.
    EXPECT_EQ(reader.GetItemStyle(i), style < 6 ? style : 0) << i;
    EXPECT_EQ(reader.GetItemPara(i), 0) << i;
  }
}

TEST_F(BookFileTest, TheCommentEditorKeepsItsParagraphStyles) {
  ASSERT_TRUE(CreateBookDatabase(Path));
  TBookDesk desk(Path);
  WriteRecipe(desk.Sheet);
  // Paragraph style 4 is the last one WriteRecipe added; the reading sheet below has only 0 and 1.
  desk.Editor.AddTextBlockNLA(u"заметка", 0, 4);
  desk.Editor.RVFOptions |= plat::rvfoSaveParaStyles;
  PostBody(desk, desk.Editor, true);
  plat::TRVStyle sheet;
  ResetBookStyleSheet(sheet);
  plat::TRichViewEdit comment(sheet);
  // The body now carries a paragraph style table. In this mode the reader passes over it, so the
  // sheet keeps its two styles.
  comment.RVFParaStylesReadMode = plat::TRVFReaderStyleMode::rvf_sIgnore;
  ASSERT_TRUE(LoadFieldToEditor(desk.Book.Recipes, "Descr", comment));
  EXPECT_EQ(sheet.ParaStyles.Count(), 2);
}

TEST_F(BookFileTest, AnEmptyStylesFieldOrNoRowKeepsTheSheet) {
  ASSERT_TRUE(CreateBookDatabase(Path));
  TBookDesk desk(Path);
  WriteRecipe(desk.Sheet);
  const plat::TRVStyle before = desk.Sheet;
  // A new book's Styles field is null. Having nothing to load counts as success, and the styles
  // already added stay.
  EXPECT_TRUE(LoadStyles(desk.Book.Settings, desk.Hidden));
  ExpectSameSheet(desk.Sheet, before);
  desk.Book.Settings.First();
  desk.Book.Settings.Delete();
  EXPECT_TRUE(LoadStyles(desk.Book.Settings, desk.Hidden));
  ExpectSameSheet(desk.Sheet, before);
}

TEST_F(BookFileTest, ASettingsTableWithoutItsRowGetsItBack) {
  ASSERT_TRUE(CreateBookDatabase(Path));
  {
    TBookDesk desk(Path);
    desk.Book.Settings.First();
    desk.Book.Settings.Delete();
    WriteRecipe(desk.Sheet);
    // With the row gone there is nothing to edit, so SaveStyles has to insert one and fill in its
    // Version as well.
    SaveStyles(desk.Book.Settings, desk.Hidden);
  }
  TBookDesk reader(Path);
  EXPECT_EQ(reader.Book.Settings.RecordCount(), 1);
  EXPECT_EQ(reader.Book.Settings.FieldByName("Version")->AsInteger(), 7);
  ASSERT_TRUE(LoadStyles(reader.Book.Settings, reader.Hidden));
  // Six reset text styles and six added make 12; two reset paragraph styles and three added make
  // 5.
  EXPECT_EQ(reader.Sheet.TextStyles.Count(), 12);
  EXPECT_EQ(reader.Sheet.ParaStyles.Count(), 5);
}

// Every truncation and every flipped byte of a small body and of a sheet: the pack
// refuses what it cannot read whole, leaving the editor empty and the sheet as it was.
TEST_F(BookFileTest, DamagedBodiesAndSheetsAreRefusedWhole) {
  ASSERT_TRUE(CreateBookDatabase(Path));
  TBookDesk desk(Path);
  desk.Editor.AddTextBlockNLA(u"Суп", FindOrAddTextStyle(desk.Sheet, plat::TFontInfo()), 1);
  plat::TByteArrayStream body;
  desk.Editor.SaveRVFToStream(body, false);
  // The hidden editor's options are switched only for this one save, which makes the stream carry
  // the style tables, and are put back right after it.
  desk.Hidden.AddTextBlockNLA(u" ", 0, 0);
  desk.Hidden.RVFOptions = StyleSheetRVFOptions;
  plat::TByteArrayStream sheet;
  desk.Hidden.SaveRVFToStream(sheet, false);
  desk.Hidden.RVFOptions = HiddenEditorRVFOptions;
  const plat::TRVStyle before = desk.Sheet;

  struct Damage {
    std::string Name;
    QByteArray Bytes;
    bool MustFail;
  };
  std::vector<Damage> damages;
  for (const auto& [name, whole] : {std::pair{"body", body.Bytes()}, std::pair{"sheet", sheet.Bytes()}}) {
    // Lengths run from 1 to one short of the whole. Zero is left out because an empty field is a
    // valid state, not a cut one.
    for (int length = 1; length < whole.size(); ++length)
      damages.push_back({std::string(name) + " cut at " + std::to_string(length), whole.left(length), true});
    for (int at = 0; at < whole.size(); ++at) {
      QByteArray flipped = whole;
      // All eight bits are inverted, so 0x41 becomes 0xBE. Such a byte may still give a readable
      // stream, for instance inside a text, so failure is not demanded; only a refusal has to
      // leave nothing behind.
      flipped[at] = char(~flipped[at]);
      damages.push_back({std::string(name) + " flipped at " + std::to_string(at), flipped, false});
    }
  }
  // Nothing of this needs to reach the disk.
  desk.Book.Database.StartTransaction();
  // One row serves all the damages: each round edits it again and overwrites its field.
  desk.Book.Recipes.Insert();
  desk.Book.Recipes.Post();
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.Name);
    desk.Book.Recipes.Edit();
    plat::TByteArrayStream source(damage.Bytes);
    WriteStreamToField(desk.Book.Recipes, "Descr", source);
    desk.Book.Recipes.Post();
    // The editor is given a text first, so that an item count of zero after a refusal shows it was
    // cleared and not merely empty from the start.
    desk.Editor.AddTextBlockNLA(u"прежнее", 0, 0);
    const bool bodyRead = LoadFieldToEditor(desk.Book.Recipes, "Descr", desk.Editor);
    if (damage.MustFail) {
      EXPECT_FALSE(bodyRead);
    }
    if (!bodyRead) {
      EXPECT_EQ(desk.Editor.ItemCount(), 0);
      EXPECT_NE(desk.Editor.RVFError(), plat::TRVFError::None);
    }
    // The read into Editor may have added styles to the shared sheet, so it is restored before the
    // same bytes are read again, this time as a sheet through Hidden.
    desk.Sheet = before;
    const bool sheetRead = LoadFieldToEditor(desk.Book.Recipes, "Descr", desk.Hidden);
    if (damage.MustFail) {
      EXPECT_FALSE(sheetRead);
    }
    if (!sheetRead) ExpectSameSheet(desk.Sheet, before);
    desk.Sheet = before;
  }
  desk.Book.Database.Rollback();
}

// The stored sheet after a fixed sequence of additions, byte for byte (the golden file
// is rewritten when QDB_UPDATE_GOLDEN is set).
TEST_F(BookFileTest, TheStoredSheetAfterAFixedSequenceIsStable) {
  ASSERT_TRUE(CreateBookDatabase(Path));
  TBookDesk desk(Path);
  plat::TFontInfo title;
  title.FontName = u"Verdana";
  title.Size = 20;
  title.Color = 13209;
  title.Style = plat::fsBold;
  FindOrAddTextStyle(desk.Sheet, title);
  plat::TParaInfo centred;
  centred.Alignment = plat::TRVAlignment::rvaCenter;
  centred.SpaceBefore = 10;
  FindOrAddParaStyle(desk.Sheet, centred);
  SaveStyles(desk.Book.Settings, desk.Hidden);
  const QByteArray stored = FieldBytes(desk.Book.Settings, "Styles");
  const std::string golden = std::string(QDB_TESTS_DIR "/app/bookstore/data/styles-after-sequence.rvf");
  // With the variable set the test only writes the file and returns without comparing, so such a
  // run proves nothing about the stored bytes.
  if (std::getenv("QDB_UPDATE_GOLDEN")) {
    std::ofstream(golden, std::ios::binary).write(stored.constData(), stored.size());
    return;
  }
  EXPECT_TRUE(QByteArray::fromStdString(FileBytes(golden)) == stored) << golden << " differs from what is stored now";
}

// One item commit as a book window makes it: the body, the row, the sheet with a new
// style, in the caller's one transaction.
void CommitItem(TBookDesk& Desk, const std::u16string& Text) {
  // The body is posted with NewRow false, so the recipe table must already have a row.
  Desk.Book.Database.StartTransaction();
  try {
    Desk.Editor.Clear();
    // If the default font is not in the sheet yet, this adds it and the body refers to the new
    // number. Body and sheet must therefore reach the file together, or the number would name a
    // style the stored sheet lacks.
    Desk.Editor.AddTextBlockNLA(Text, FindOrAddTextStyle(Desk.Sheet, plat::TFontInfo()), 0);
    PostBody(Desk, Desk.Editor, false);
    SaveStyles(Desk.Book.Settings, Desk.Hidden);
    Desk.Book.Database.Commit(true);
  } catch (...) {
    // The rollback can throw too, since a fault that broke the commit may still be in force. Its
    // exception is dropped so that the throw below passes on the one that stopped the commit.
    try {
      Desk.Book.Database.Rollback();
    } catch (...) {
      // The file is as the failed commit left it; reopening tells what it holds.
    }
    throw;
  }
}

struct TStoredItem {
  QByteArray Body;
  QByteArray Styles;
  // The file tells that a commit was cut off; the rest is not read.
  bool NeedsRepair = false;
  bool operator==(const TStoredItem&) const = default;
};

TStoredItem StoredItem(const std::string& Path) {
  TStoredItem stored;
  TOpenBook book(Path);
  book.Database.OnNeedRepair = [&](qdb::TQDBDatabase&, bool& DoRepair) {
    stored.NeedsRepair = true;
    // The repair is declined, so the file is looked at as the commit left it.
    DoRepair = false;
  };
  try {
    book.Open();
    book.Recipes.First();
    stored.Body = FieldBytes(book.Recipes, "Descr");
    stored.Styles = FieldBytes(book.Settings, "Styles");
  } catch (const plat::Exception&) {
    // Only a failure that follows the repair question is expected; any other goes on to the test.
    // In the expected case Body and Styles may be left empty, so callers check NeedsRepair first.
    if (!stored.NeedsRepair) throw;
  }
  return stored;
}

// Every write and sync of an item's commit fails in turn, and every later one of its
// kind: the reopened book holds the old body and sheet or the new ones, never one of
// each; a commit cut off between its pages is reported as needing repair.
TEST_F(BookFileTest, AnItemCommitKeepsTheRowAndTheSheetTogether) {
  ASSERT_TRUE(CreateBookDatabase(Path));
  {
    TBookDesk desk(Path);
    desk.Book.Recipes.Insert();
    desk.Book.Recipes.Post();
    CommitItem(desk, u"старое");
  }
  const std::string oldBytes = FileBytes(Path);
  const TStoredItem oldItem = StoredItem(Path);
  {
    TBookDesk desk(Path);
    // The stored sheet is loaded before bold is added, so the new sheet is the old one plus a
    // style and not a reset one.
    ASSERT_TRUE(LoadStyles(desk.Book.Settings, desk.Hidden));
    plat::TFontInfo bold;
    bold.Style = plat::fsBold;
    FindOrAddTextStyle(desk.Sheet, bold);
    CommitItem(desk, u"новое");
  }
  const TStoredItem newItem = StoredItem(Path);
  // Body and sheet must both differ between the two states, or a mixture of old and new could not
  // be told from a whole item.
  ASSERT_FALSE(newItem.Body == oldItem.Body);
  ASSERT_FALSE(newItem.Styles == oldItem.Styles);
  for (const auto call : {qdb::test::FileFaults::Call::PWrite, qdb::test::FileFaults::Call::FDataSync}) {
    // There is no upper limit here: the loop ends in the first round where the commit makes fewer
    // calls than the one due to fail. With five writes, rounds 1 to 5 fail and round 6 ends it.
    for (int failing = 1;; ++failing) {
      SCOPED_TRACE(testing::Message() << "call " << int(call) << " at " << failing);
      // Each round starts from the old book's bytes, written while no desk has the file open.
      std::ofstream(Path, std::ios::binary | std::ios::trunc) << oldBytes;
      bool committed = true;
      {
        TBookDesk desk(Path);
        ASSERT_TRUE(LoadStyles(desk.Book.Settings, desk.Hidden));
        plat::TFontInfo bold;
        bold.Style = plat::fsBold;
        FindOrAddTextStyle(desk.Sheet, bold);
        // Made after the sheet is loaded and the bold style added, so only the calls of the commit
        // are counted. Being declared after the desk it is destroyed first, and the desk closes
        // without faults.
        qdb::test::FileFaults faults;
        // Odd rounds report a full disk and even ones an input/output error. The range of 10000
        // calls keeps the fault lasting through the rollback too.
        faults.FailFrom(call, failing % 2 ? ENOSPC : EIO, failing, failing + 10000);
        try {
          CommitItem(desk, u"новое");
        } catch (const plat::Exception&) {
          committed = false;
        }
        // The fault was never reached, so the commit must have succeeded, and every call of this
        // kind has had its turn.
        if (faults.Calls(call) < failing) {
          EXPECT_TRUE(committed);
          break;
        }
      }
      // Read only after the desk has closed, through a newly opened book, so it shows what the
      // file holds and not what the desk remembered.
      const TStoredItem stored = StoredItem(Path);
      if (stored.NeedsRepair) {
        EXPECT_FALSE(committed);
      } else {
        // Either whole item is accepted whatever the commit reported: an error may come when the
        // new state is already in the file.
        EXPECT_TRUE(stored == oldItem || stored == newItem);
      }
    }
  }
}

}  // namespace
}  // namespace larderix::test
