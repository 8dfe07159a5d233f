#pragma once
// make_test_book: writes a book file of N recipes in nested sections for tests and
// benchmarks, and optionally the same rows into a SQLite file for the benchmarks that
// compare with SQLite. Everything follows from the options and the seed: the same
// options give the same book.
//
// The tree: Sections top-level sections, each with SubSections sub-sections (none:
// the recipes lie in the sections), the recipes dealt round the innermost sections.
// Rows are inserted sections first, so IDs ascend in that order; "Level" and
// "SortCode" place every row under its parent.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "app/bookstore/BookItemTypes.h"

namespace plat {
class TGraphic;
}

namespace larderix::test {

struct TTestBookOptions {
  int Recipes = 20;
  int Sections = 3;
  int SubSections = 2;
  // Each of a recipe's four bodies holds text of MinBodyBytes to MaxBodyBytes UTF-8
  // bytes (0 and 0: a body of one short line); sections have a description only.
  int MinBodyBytes = 0;
  int MaxBodyBytes = 0;
  // Text styles the bodies' runs cycle through (added to the book's sheet), and
  // paragraph styles their paragraphs cycle through.
  int TextStyles = 1;
  int ParaStyles = 1;
  // A link to the previous recipe ("recipe:" ID) and one to a web page in every
  // description.
  bool Links = false;
  // A picture in the description of one recipe in PictureEvery (0: none): a 32×24
  // PNG, or with BitmapPictures a 640×480 24-bit BMP.
  int PictureEvery = 0;
  bool BitmapPictures = false;
  // A table in the ingredients of one recipe in TableEvery (0: none).
  int TableEvery = 0;
  // Each word planted as a paragraph of its own into one recipe in PlantEvery, word i
  // into recipes i, i + PlantEvery, ... (counted from 0), into the body PlantedParts[i]
  // names (0 "Descr", 1 "Struct", 2 "Cook", 3 "Comment"; the preparation, "Cook", for
  // a word without an entry).
  std::vector<QString> PlantedWords;
  std::vector<int> PlantedParts;
  int PlantEvery = 10;
  unsigned Seed = 1;
  // When set, the same rows (bodies byte for byte) go into this SQLite file too.
  std::string SQLiteFile;
};

struct TTestBookItem {
  std::int32_t ID = 0;
  std::int32_t ParentID = 0;
  TBookItemTypes ItemType = biSection;
  std::uint16_t Mark = 0;
  QString Name;
  int Level = 0;
  int SortCode = 0;
};

struct TTestBook {
  // In the order the tree shows them (depth first).
  std::vector<TTestBookItem> Items;
  // The IDs of the recipes each planted word went into.
  std::map<QString, std::vector<std::int32_t>> PlantedIn;
  int Pictures = 0;
  int Tables = 0;
  // The size of the stored style sheet.
  int TextStyles = 0;
  int ParaStyles = 0;
};

// Writes the book at FileName (replacing a book there). Needs the engine started and
// a QApplication (the bodies are made in a hidden editor).
TTestBook MakeTestBook(const std::string& FileName, const TTestBookOptions& Options);

// The picture the recipes get: the 32×24 PNG, or the 640×480 24-bit BMP.
std::shared_ptr<const plat::TGraphic> TestBookPicture(bool Bitmap);

}  // namespace larderix::test
