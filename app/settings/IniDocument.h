#pragma once
// TIniDocument: the lines of a settings file, read and changed so that every line the
// change does not touch keeps its bytes.
//
// Reading: a UTF-8 byte-order mark is skipped; a CR before an LF belongs to the line
// end; section and key names match without regard to ASCII case or the characters
// up to a blank at their ends; of duplicate sections or keys the first counts; lines
// starting with ";" and lines without "=" hold no key. A value is the text after the
// first "=", trimmed, with one pair of matching enclosing quotes (" or ') removed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larderix {

class TIniDocument {
public:
  TIniDocument() = default;
  explicit TIniDocument(std::string_view Bytes);

  std::optional<std::string> Value(std::string_view Section, std::string_view Ident) const;
  // The number of different key names in the section (0 without the section).
  int KeyCount(std::string_view Section) const;

  // A present key changes in its line; a new key follows the last key of its section;
  // a new section goes last, after an empty line, named exactly as given. New lines
  // end as the document's first line does (LF when it has none).
  void SetValue(std::string_view Section, std::string_view Ident, std::string_view Value);

  std::string Bytes() const;

private:
  struct TLine {
    std::string Text;
    std::string Ending;  // "\r\n", "\n", or empty for a last line without one
  };

  std::optional<size_t> FindSection(std::string_view Section) const;
  // The index of the next section's header line after Header, or the line count.
  size_t SectionEnd(size_t Header) const;
  std::optional<size_t> FindKey(size_t Header, std::string_view Ident) const;
  void InsertLine(size_t Position, std::string Text);

  std::string FByteOrderMark;
  std::vector<TLine> FLines;
  std::string FLineBreak = "\n";
};

}  // namespace larderix
