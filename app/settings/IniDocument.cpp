/*
 * Splits a settings file into lines, finds sections and keys among them, and joins the lines
 * again. Nothing is parsed in advance: each lookup scans the lines from the top, and the helpers
 * SectionName and KeyName decide what a line is. Value, KeyCount and SetValue first find the
 * section's header line and then look no further than the next header. Each line keeps its own
 * ending, so Bytes gives back the text that was read, apart from what SetValue changed.
 */
#include "app/settings/IniDocument.h"

#include <set>

namespace larderix {

namespace {

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// Without the cast, the bytes of non-ASCII UTF-8 characters would be negative where char is
// signed, and would count as blanks.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }
bool IsQuote(char C) { return C == '"' || C == '\''; }

std::string_view TrimIniText(std::string_view Text) {
  while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
  return Text;
}

char AsciiLower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

// The form in which names are compared and counted: " Files0 " and "files0" both give "files0".
std::string NameKey(std::string_view Name) {
  std::string key;
  for (char c : TrimIniText(Name)) key += AsciiLower(c);
  return key;
}

bool SameName(std::string_view A, std::string_view B) { return NameKey(A) == NameKey(B); }

// The name of a section header line ("[name]"), or nothing for another line.
std::optional<std::string_view> SectionName(std::string_view Line) {
  const std::string_view text = TrimIniText(Line);
  if (!text.starts_with('[')) return std::nullopt;
  const size_t close = text.find(']');
  // A header without "]" takes the rest of the line as its name, and text after the first "]" is
  // ignored.
  return text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
}

// The key name of a key line, or nothing for a comment or a line without "=".
std::optional<std::string_view> KeyName(std::string_view Line) {
  const std::string_view text = TrimIniText(Line);
  if (text.starts_with(';') || text.starts_with('[')) return std::nullopt;
  const size_t equals = Line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  // Cut from the untrimmed line, so the name may have blanks around it; NameKey removes them when
  // names are compared.
  return Line.substr(0, equals);
}

std::string DecodeValue(std::string_view Raw) {
  std::string_view value = TrimIniText(Raw);
  // The size check keeps a lone quote from being taken as both ends of a pair. Trimming came
  // before, so blanks inside the quotes stay.
  if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// A value that reading would trim or unquote goes into double quotes. A line break
// cannot stand in a value: it would end the line and start another, so it becomes a
// blank.
std::string EncodeValue(std::string_view Value) {
  std::string text(Value);
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  // Inner quotes need no escaping, since reading removes just the outer pair. A text with a quote
  // at one end only is wrapped as well: say "hi" is stored as "say "hi"" and reads back unchanged.
  if (!text.empty() && (IsBlank(text.front()) || IsBlank(text.back()) || IsQuote(text.front()) || IsQuote(text.back())))
    return '"' + text + '"';
  return text;
}

}  // namespace

// Cuts the bytes at each LF. "A", CR, LF, "B" becomes the line "A" ending in CR LF and the line
// "B" with an empty ending, and FLineBreak becomes CR LF. Bytes that end in LF produce no extra
// empty line.
TIniDocument::TIniDocument(std::string_view Bytes) {
  if (Bytes.starts_with(Utf8ByteOrderMark)) {
    FByteOrderMark = Utf8ByteOrderMark;
    Bytes.remove_prefix(Utf8ByteOrderMark.size());
  }
  bool lineBreakSeen = false;
  while (!Bytes.empty()) {
    const size_t lf = Bytes.find('\n');
    std::string_view text = Bytes.substr(0, lf);
    std::string ending;
    if (lf != std::string_view::npos) {
      ending = "\n";
      if (text.ends_with('\r')) {
        text.remove_suffix(1);
        ending = "\r\n";
      }
      // Taken from the first line alone; later lines with another ending keep theirs but do not
      // change what new lines get.
      if (!lineBreakSeen) FLineBreak = ending;
      lineBreakSeen = true;
    }
    FLines.push_back({std::string(text), ending});
    Bytes.remove_prefix(lf == std::string_view::npos ? Bytes.size() : lf + 1);
  }
}

std::optional<size_t> TIniDocument::FindSection(std::string_view Section) const {
  for (size_t i = 0; i < FLines.size(); ++i) {
    const std::optional<std::string_view> name = SectionName(FLines[i].Text);
    // Trimmed comparison lets the name "Options " that TConfig asks for match a header "[Options]"
    // as well.
    if (name && SameName(*name, Section)) return i;
  }
  return std::nullopt;
}

// Header must be the index of a header line; the search starts on the line after it, so that the
// header does not end its own section.
size_t TIniDocument::SectionEnd(size_t Header) const {
  size_t i = Header + 1;
  while (i < FLines.size() && !SectionName(FLines[i].Text)) ++i;
  return i;
}

std::optional<size_t> TIniDocument::FindKey(size_t Header, std::string_view Ident) const {
  const size_t end = SectionEnd(Header);
  for (size_t i = Header + 1; i < end; ++i) {
    const std::optional<std::string_view> name = KeyName(FLines[i].Text);
    if (name && SameName(*name, Ident)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> TIniDocument::Value(std::string_view Section, std::string_view Ident) const {
  const std::optional<size_t> header = FindSection(Section);
  if (!header) return std::nullopt;
  const std::optional<size_t> line = FindKey(*header, Ident);
  if (!line) return std::nullopt;
  const std::string& text = FLines[*line].Text;
  // FindKey returns only lines that KeyName accepted, so there is an "=" to find.
  return DecodeValue(std::string_view(text).substr(text.find('=') + 1));
}

int TIniDocument::KeyCount(std::string_view Section) const {
  const std::optional<size_t> header = FindSection(Section);
  if (!header) return 0;
  // A set, so that a repeated key counts once, in step with FindKey, which reaches only the first
  // of them.
  std::set<std::string> names;
  for (size_t i = *header + 1; i < SectionEnd(*header); ++i)
    if (const std::optional<std::string_view> name = KeyName(FLines[i].Text)) names.insert(NameKey(*name));
  return static_cast<int>(names.size());
}

void TIniDocument::InsertLine(size_t Position, std::string Text) {
  // A last line without an ending gets one first; otherwise the new text would run on in the same
  // line.
  if (Position > 0 && FLines[Position - 1].Ending.empty()) FLines[Position - 1].Ending = FLineBreak;
  FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(Position), TLine{std::move(Text), FLineBreak});
}

void TIniDocument::SetValue(std::string_view Section, std::string_view Ident, std::string_view Value) {
  const std::string encoded = EncodeValue(Value);
  const std::optional<size_t> header = FindSection(Section);
  if (!header) {
    // An empty line is added only when the last line holds text. Setting a=2 in section Y of a
    // document that ends in "k=1" without a line break appends a break, an empty line, "[Y]" and
    // "a=2".
    if (!FLines.empty() && !TrimIniText(FLines.back().Text).empty()) InsertLine(FLines.size(), "");
    InsertLine(FLines.size(), "[" + std::string(Section) + "]");
    InsertLine(FLines.size(), std::string(Ident) + "=" + encoded);
    return;
  }
  if (const std::optional<size_t> line = FindKey(*header, Ident)) {
    std::string& text = FLines[*line].Text;
    // The name and the blanks before "=" stay as they were, while everything after it is replaced:
    // "Size = 10" set to 12 becomes "Size =12".
    text = text.substr(0, text.find('=') + 1) + encoded;
    return;
  }
  // Starts at the header, so in a section without keys the new key goes right below it. Comments
  // and empty lines after the last key stay behind the new one.
  size_t lastKey = *header;
  for (size_t i = *header + 1; i < SectionEnd(*header); ++i)
    if (KeyName(FLines[i].Text)) lastKey = i;
  InsertLine(lastKey + 1, std::string(Ident) + "=" + encoded);
}

std::string TIniDocument::Bytes() const {
  std::string bytes = FByteOrderMark;
  for (const TLine& line : FLines) bytes += line.Text + line.Ending;
  return bytes;
}

}  // namespace larderix
