#include "platform/data/Params.h"

#include <string_view>

#include "platform/data/DatabaseError.h"
#include "platform/data/Field.h"
#include "platform/rtl/VariantConvert.h"
#include "platform/text/Collator.h"

namespace plat {

void TParam::Bind(TFieldType DataType, TVariant Value) {
  FDataType = DataType;
  FValue = std::move(Value);
  FBound = true;
}

void TParam::SetValue(const TVariant& Value) {
  FValue = Value;
  FBound = true;
}

TDateTime TParam::AsDateTime() const { return IsNull() ? 0 : VarToDateTime(FValue); }
void TParam::SetAsDateTime(TDateTime Value) { Bind(ftDateTime, TVariant::FromDate(Value)); }

std::vector<std::uint8_t> TParam::AsBytes() const {
  if (FValue.VarType() == (varArray | varByte)) return FValue.Bytes();
  const std::string text = AsString();
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

void TParam::SetAsBlob(std::vector<std::uint8_t> Value) { Bind(ftBlob, TVariant::FromBytes(std::move(Value))); }

std::string TParam::AsString() const { return VarToAnsi(FValue); }
void TParam::SetAsString(std::string Value) { Bind(ftString, TVariant::FromString(std::move(Value))); }

std::u16string TParam::AsWideString() const { return VarToWide(FValue); }
void TParam::SetAsWideString(std::u16string Value) { Bind(ftWideString, TVariant::FromOleStr(std::move(Value))); }

void TParam::AssignField(const TField* Field) {
  if (!Field) return;
  Bind(Field->DataType(), Field->AsVariant());
  FName = Field->FieldName();
}

TParam& TParams::Add(const std::string& Name, TFieldType DataType) {
  FItems.push_back(std::make_unique<TParam>(Name, DataType));
  return *FItems.back();
}

void TParams::Assign(const TParams& Source) {
  if (&Source == this) return;
  Clear();
  for (const auto& param : Source.FItems) FItems.push_back(std::make_unique<TParam>(*param));
}

void TParams::AssignValues(const TParams& Source) {
  for (const auto& source : Source.FItems) {
    TParam* param = FindParam(source->Name());
    if (!param) continue;
    param->SetDataType(source->DataType());
    param->SetValue(source->Value());
    param->SetBound(source->Bound());
  }
}

TParam* TParams::FindParam(const std::string& Name) const {
  const Collator& collator = Collator::Instance();
  for (const auto& param : FItems)
    if (collator.Compare(param->Name(), Name, true) == 0) return param.get();
  return nullptr;
}

TParam& TParams::ParamByName(const std::string& Name) const {
  TParam* param = FindParam(Name);
  if (!param) DatabaseErrorFmt("Parameter '%s' not found", {Name}, FOwner);
  return *param;
}

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// Characters that end a word of the engine's tokenizer, and so a name written after a
// colon. Quotes and brackets are not among them: inside a word they continue it.
bool EndsName(char C) { return IsBlank(C) || std::string_view(";><=(),/*:?|+-.").find(C) != std::string_view::npos; }

// Characters after which the tokenizer has no word open, so that a quote or bracket
// after them opens quoted text: blanks, the tokens it finishes at once, and a dot.
bool LeavesNoWordOpen(char C) {
  return IsBlank(C) || std::string_view(";()+-*/=|<>,.").find(C) != std::string_view::npos;
}

// The closing character of quoted text that starts with Open, or 0 when Open starts none.
char ClosingQuote(char Open) {
  switch (Open) {
    case '\'': case '"': case '`': return Open;
    case '[': return ']';
    default: return 0;
  }
}

// A colon followed by one of these opens a quoted name; a back quote does not.
bool OpensQuotedName(char C) { return C == '\'' || C == '"' || C == '['; }

// From just after the opening quote: the quoted content (a doubled closing character
// stands for one; in back quotes a backslash is dropped and the character after it is
// read in its place, so that it still closes the text) and the position after the
// closing character, or the end of the text.
std::string ReadQuoted(const std::string& SQL, std::size_t& Pos, char Open) {
  const char close = ClosingQuote(Open);
  std::string content;
  while (Pos < SQL.size()) {
    char c = SQL[Pos++];
    if (Open == '`' && c == '\\') {
      if (Pos == SQL.size()) break;
      c = SQL[Pos++];
    }
    if (c == close) {
      if (Pos < SQL.size() && SQL[Pos] == close) {
        content += close;
        ++Pos;
        continue;
      }
      break;
    }
    content += c;
  }
  return content;
}

}  // namespace

std::string TParams::ParseSQL(const std::string& SQL, bool DoCreate) {
  std::string result;
  std::size_t pos = 0;
  // Whether a word of the tokenizer is open: a quote or bracket then continues it.
  bool wordOpen = false;
  while (pos < SQL.size()) {
    const std::size_t start = pos;
    const char c = SQL[pos];
    if (c == '-' && pos + 1 < SQL.size() && SQL[pos + 1] == '-') {
      pos = SQL.find('\n', pos);
      pos = pos == std::string::npos ? SQL.size() : pos + 1;
      wordOpen = false;
    } else if (c == '/' && pos + 1 < SQL.size() && SQL[pos + 1] == '*') {
      pos = SQL.find("*/", pos + 2);
      pos = pos == std::string::npos ? SQL.size() : pos + 2;
      wordOpen = false;
    } else if (ClosingQuote(c) && !wordOpen) {
      ++pos;
      ReadQuoted(SQL, pos, c);
    } else if (c == ':' && pos + 1 < SQL.size()) {
      std::string name;
      ++pos;
      const bool quotedName = OpensQuotedName(SQL[pos]);
      if (quotedName) {
        const char open = SQL[pos++];
        name = ReadQuoted(SQL, pos, open);
      } else {
        while (pos < SQL.size() && !EndsName(SQL[pos])) name += SQL[pos++];
      }
      wordOpen = !quotedName;
      if (!name.empty()) {
        if (DoCreate && !FindParam(name)) Add(name);
        result += '?';
        continue;
      }
    } else {
      wordOpen = !LeavesNoWordOpen(c);
      ++pos;
    }
    result.append(SQL, start, pos - start);
  }
  return result;
}

}  // namespace plat
