#pragma once
// Reading RTF in tests: the dump of what was read with the styles it added to the sheet.

#include <string>

#include "platform/richtext/RTFReader.h"
#include "tests/platform/richtext/GoldenDocument.h"

namespace plat::test {

// Text written Count times over, for inputs nested or repeated past every limit.
inline std::string Repeat(const std::string& Text, int Count) {
  std::string out;
  for (int i = 0; i < Count; ++i) out += Text;
  return out;
}

// The document's dump, then the dump of the styles that reading added to Before.
inline std::string DumpWithAddedStyles(const TRVDocument& Document, const TRVStyle& Before, const TRVStyle& After) {
  TRVStyle added;
  added.TextStyles.Clear();
  added.ParaStyles.Clear();
  added.ListStyles.Clear();
  for (int i = Before.TextStyles.Count(); i < After.TextStyles.Count(); ++i) added.TextStyles.Add(After.TextStyles[i]);
  for (int i = Before.ParaStyles.Count(); i < After.ParaStyles.Count(); ++i) added.ParaStyles.Add(After.ParaStyles[i]);
  for (int i = Before.ListStyles.Count(); i < After.ListStyles.Count(); ++i) added.ListStyles.Add(After.ListStyles[i]);
  return DumpDocument(Document) + "--\n" + DumpStyle(added);
}

// Reads Rtf with a fresh sheet and gives the dump; "refused" when the reader refuses.
inline std::string ReadAndDump(const std::string& Rtf) {
  TRVStyle before;
  TRVStyle sheet = before;
  TRVDocument document;
  if (!ReadRTF(std::span(reinterpret_cast<const std::uint8_t*>(Rtf.data()), Rtf.size()), document, sheet)) return "refused";
  return DumpWithAddedStyles(document, before, sheet);
}

}  // namespace plat::test
