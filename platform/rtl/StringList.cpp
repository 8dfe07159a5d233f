/*
 * Holds an ordered list of strings with object pointers and converts it to and from line-broken
 * and comma-delimited text. Each change to the shared item vector ends in Changed, which calls
 * OnChange unless an update bracket is open. The bulk setters open such a bracket themselves, so
 * replacing the whole list gives one notice. Element access by index passes CheckIndex before the
 * vector is touched. DelimitedText and SetDelimitedText share one test for blanks, so what the
 * writer leaves unquoted the reader does not split.
 */
#include "platform/rtl/StringList.h"

#include "platform/rtl/Format.h"
#include "platform/text/Collator.h"

namespace plat {

namespace {

constexpr std::string_view LineBreak = "\n";
constexpr char Delimiter = ',';
constexpr char QuoteChar = '"';

// The cast matters where char is signed: bytes above 127 would otherwise be negative and count as
// blanks.
bool IsBlankOrControl(char C) { return static_cast<unsigned char>(C) <= ' '; }

bool NeedsQuotes(const std::string& S) {
  for (char c : S)
    if (IsBlankOrControl(c) || c == Delimiter || c == QuoteChar) return true;
  return false;
}

std::string Quoted(const std::string& S) {
  std::string result(1, QuoteChar);
  for (char c : S) {
    result += c;
    if (c == QuoteChar) result += QuoteChar;
  }
  result += QuoteChar;
  return result;
}

// Reads the quoted string that starts at Value[Pos] and leaves Pos after its closing
// quote; an unterminated one runs to the end of the text.
std::string ExtractQuoted(std::string_view Value, size_t& Pos) {
  std::string result;
  ++Pos;
  while (Pos < Value.size()) {
    const char c = Value[Pos++];
    if (c != QuoteChar) {
      result += c;
    } else if (Pos < Value.size() && Value[Pos] == QuoteChar) {
      // A doubled quote stands for one, so "a""b" in the text yields a"b; a single quote ends the
      // string.
      result += QuoteChar;
      ++Pos;
    } else {
      break;
    }
  }
  return result;
}

void SkipBlanks(std::string_view Value, size_t& Pos) {
  while (Pos < Value.size() && IsBlankOrControl(Value[Pos])) ++Pos;
}

}  // namespace

void TStrings::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) throw EStringListError(Format("List index out of bounds (%d)", {Index}));
}

const std::string& TStrings::Strings(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)].String;
}

void* TStrings::Objects(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)].Object;
}

void TStrings::SetObject(int Index, void* Object) {
  CheckIndex(Index);
  FItems[static_cast<size_t>(Index)].Object = Object;
  Changed();
}

int TStrings::Add(std::string S) { return AddObject(std::move(S), nullptr); }

int TStrings::AddObject(std::string S, void* Object) {
  FItems.push_back({std::move(S), Object});
  Changed();
  return Count() - 1;
}

void TStrings::Insert(int Index, std::string S) {
  // Index may equal Count(), which appends; CheckIndex would refuse that position.
  if (Index < 0 || Index > Count()) throw EStringListError(Format("List index out of bounds (%d)", {Index}));
  FItems.insert(FItems.begin() + Index, TItem{std::move(S), nullptr});
  Changed();
}

void TStrings::Delete(int Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TStrings::Clear() {
  // Clearing an empty list changes nothing and so gives no notice.
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

int TStrings::IndexOf(const std::string& S) const {
  const Collator& collator = Collator::Instance();
  for (int i = 0; i < Count(); ++i)
    if (collator.Compare(FItems[static_cast<size_t>(i)].String, S, true) == 0) return i;
  return -1;
}

void TStrings::Assign(const TStrings& Source) {
  // Assigning a list to itself is no change, so OnChange is not called.
  if (&Source == this) return;
  BeginUpdate();
  FItems = Source.FItems;
  EndUpdate();
}

std::string TStrings::Text() const {
  std::string result;
  for (const TItem& item : FItems) {
    result += item.String;
    result += LineBreak;
  }
  return result;
}

void TStrings::SetText(std::string_view Value) {
  BeginUpdate();
  FItems.clear();
  size_t start = 0;
  while (start < Value.size()) {
    size_t end = Value.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = Value.size();
    FItems.push_back({std::string(Value.substr(start, end - start)), nullptr});
    // CR LF counts as one break: in "a\r\nb" end moves from 1 to 2, and the next line starts at 3.
    // Without this step an empty string would appear between the two.
    if (end < Value.size() && Value[end] == '\r' && end + 1 < Value.size() && Value[end + 1] == '\n') ++end;
    // A break at the very end adds no empty string, since start then equals the size: "a\n" gives
    // one string, "a\n\n" two.
    start = end + 1;
  }
  EndUpdate();
}

std::string TStrings::DelimitedText() const {
  // Joined plainly, this list would give the same empty text as a list without strings.
  if (FItems.size() == 1 && FItems[0].String.empty()) return std::string(2, QuoteChar);
  std::string result;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i > 0) result += Delimiter;
    const std::string& item = FItems[i].String;
    result += NeedsQuotes(item) ? Quoted(item) : item;
  }
  return result;
}

void TStrings::SetDelimitedText(std::string_view Value) {
  BeginUpdate();
  FItems.clear();
  size_t pos = 0;
  SkipBlanks(Value, pos);
  while (pos < Value.size()) {
    if (Value[pos] == QuoteChar) {
      FItems.push_back({ExtractQuoted(Value, pos), nullptr});
    } else {
      // The run may be empty: in "a,,b" the second comma is met at once and an empty string is
      // stored.
      const size_t start = pos;
      while (pos < Value.size() && !IsBlankOrControl(Value[pos]) && Value[pos] != Delimiter) ++pos;
      FItems.push_back({std::string(Value.substr(start, pos - start)), nullptr});
    }
    SkipBlanks(Value, pos);
    if (pos < Value.size() && Value[pos] == Delimiter) {
      // The loop ends after this comma, so the empty string behind it must be added here: "a,"
      // gives two strings. With a blank after the comma, as in "a, ", none is added.
      if (pos + 1 == Value.size()) FItems.push_back({std::string(), nullptr});
      ++pos;
      SkipBlanks(Value, pos);
    }
  }
  EndUpdate();
}

void TStrings::EndUpdate() {
  // Brackets nest, and the outermost end gives the notice, even if nothing was changed inside. An
  // EndUpdate without a BeginUpdate leaves the count at zero and does nothing.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TStrings::Changed() {
  if (FUpdateCount == 0 && OnChange) OnChange(*this);
}

}  // namespace plat
