#pragma once
// The rich-text bodies of a generated book, made in a hidden editor over the book's
// sheet and saved as the book window's editors save them.

#include <cstdint>
#include <random>
#include <vector>

#include <QByteArray>

#include "platform/richtext/RVStyle.h"
#include "platform/richtext/RichViewEdit.h"
#include "tests/support/testbook/MakeTestBook.h"

namespace larderix::test {

struct TRecipeBodies {
  QByteArray Descr, Struct, Cook, Comment;
  bool Picture = false;
  bool Table = false;
  std::vector<int> Planted;  // indexes into the planted words
};

class TTestBookBodies {
public:
  // Adds the options' text and paragraph styles to Sheet.
  TTestBookBodies(const TTestBookOptions& Options, plat::TRVStyle& Sheet);

  QByteArray SectionDescr(const QString& Name);
  // The bodies of the recipe numbered Index (from 0); PreviousID is the recipe to
  // link to (0: none).
  TRecipeBodies Recipe(int Index, std::int32_t PreviousID);

private:
  // Paragraphs of text up to Bytes UTF-8 bytes, the runs in the cycling styles.
  void AddText(int Bytes);
  QByteArray Body(int Bytes);
  // Adds the planted words of the recipe numbered Index that go into body Part.
  void PlantWords(int Index, int Part, TRecipeBodies& Bodies);
  QByteArray Save();
  int NextSize();

  const TTestBookOptions& FOptions;
  plat::TRichViewEdit FEditor;
  std::vector<int> FTextStyles;
  std::vector<int> FParaStyles;
  int FLinkStyle = 0;
  std::size_t FNextText = 0;
  std::size_t FNextPara = 0;
  std::mt19937 FRandom;
};

}  // namespace larderix::test
