/*
 * Cuts an SQL script into commands of typed tokens in one pass. Outside comments, Run decides
 * whether a character ends the token in progress, starts another or extends it. StartToken reads
 * quoted texts and symbols, while words and numbers grow through AppendToToken. FinishToken
 * settles the kind, turning words into reserved words or parameters, and EndCommand checks
 * parentheses and quotes. BindParameter copies the values into the result, so the tokens do not
 * depend on the parameter list afterwards.
 */
#include "engine/sql/lexer/SQLScanner.h"

#include <string>

#include "engine/foundation/memory/QDBException.h"

namespace qdb {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// The signs are here for exponents: in 1e-5 StartsToken leaves the minus inside the number, and
// AppendToToken must then accept it.
bool IsNumberCharacter(char16_t c) {
  return IsDigit(c) || c == u'.' || c == u'E' || c == u'e' || c == u'+' || c == u'-';
}
// Characters that start a token even when they follow another one directly.
bool IsTokenBreak(char16_t c) {
  return c == u'>' || c == u'<' || c == u'=' || c == u'(' || c == u')' || c == u',' || c == u'/' || c == u'*' ||
         c == u':' || c == u'?' || c == u'|';
}

// Room for the tokens of a typical command, made at once rather than by doubling.
constexpr std::size_t kTokensReserved = 32;

struct TPosition {
  std::int32_t Line = 0;
  std::int32_t Column = 0;
};

class TScanner {
public:
  TScanner(std::u16string_view Script, const TQDBSQLParams* Params, bool NoParams)
      : FScript(Script), FParams(Params), FNoParams(NoParams) {}

  TSQLScanResult Run();

private:
  // Gives a zero character past the end, so looking ahead needs no bounds test.
  char16_t At(std::size_t Pos) const { return Pos < FScript.size() ? FScript[Pos] : u'\0'; }
  char16_t Next() const { return At(FPos + 1); }
  TPosition Here() const { return {FLine, FColumn}; }
  // Moves past the current character, counting lines and columns.
  void Consume();
  void Count(char16_t c);

  void SkipLineComment();
  void SkipBlockComment();

  TToken& Current() { return FResult.Commands.back().Tokens.back(); }
  bool StartsToken(char16_t c, bool Blank) const;
  void StartToken(char16_t c);
  void StartQuoted(TToken& Token, char16_t Opening, bool AfterColon);
  void ReadQuoted(char16_t Closing, bool BackQuoted);
  void TakeIf(char16_t Wanted);
  void AppendToToken(char16_t c);
  // A back-quoted text is a name: never a parameter, whatever it starts with.
  void FinishToken(bool BackQuoted = false);
  void BindParameter(TToken& Token);
  void EndCommand();

  std::u16string_view FScript;
  const TQDBSQLParams* FParams;
  bool FNoParams;
  TSQLScanResult FResult;

  std::size_t FPos = 0;
  std::int32_t FLine = 1;
  std::int32_t FColumn = 1;
  // The character consumed last; StartsToken needs it to recognise the sign of an exponent.
  char16_t FPrevious = u' ';

  // Set by the first token of a command, so a stray or doubled semicolon adds no empty command.
  bool FCommandOpen = false;
  bool FTokenInProgress = false;
  int FParenthesisDepth = 0;
  TPosition FLastLeftParenthesis;
  TPosition FLastRightParenthesis;
  bool FStringOpen = false;
  TPosition FStringStart;
  std::int32_t FQuestionMarks = 0;
};

TSQLScanResult TScanner::Run() {
  while (FPos < FScript.size()) {
    const char16_t c = FScript[FPos];
    if (c == u';') {
      EndCommand();
      // Counted here rather than through Consume, which would put the semicolon into FPrevious
      // after EndCommand has reset it.
      Count(c);
      ++FPos;
    } else if (c == u'-' && Next() == u'-') {
      FinishToken();
      SkipLineComment();
    } else if (c == u'/' && Next() == u'*') {
      FinishToken();
      SkipBlockComment();
    } else {
      const bool blank = IsBlank(c);
      const bool starts = StartsToken(c, blank);
      // The old token must be finished before StartToken appends the new one, because FinishToken
      // works on the last token in the list.
      if (FTokenInProgress && (blank || starts)) FinishToken();
      if (starts) {
        StartToken(c);
      } else {
        if (FTokenInProgress && !blank) AppendToToken(c);
        Consume();
      }
    }
  }
  // Ends a last command that has no semicolon and runs its checks.
  EndCommand();
  return std::move(FResult);
}

void TScanner::Consume() {
  FPrevious = FScript[FPos];
  Count(FPrevious);
  ++FPos;
}

void TScanner::Count(char16_t c) {
  if (c == u'\n') {
    ++FLine;
    FColumn = 1;
  } else if (c != u'\r') {
    ++FColumn;
  }
}

void TScanner::SkipLineComment() {
  while (FPos < FScript.size() && FScript[FPos] != u'\n') ++FPos;
  // Steps over the line feed without Count, hence the line and column set by hand below.
  if (FPos < FScript.size()) ++FPos;
  ++FLine;
  FColumn = 1;
  FPrevious = u' ';
}

void TScanner::SkipBlockComment() {
  Consume();
  Consume();
  while (FPos < FScript.size()) {
    if (FScript[FPos] == u'*' && Next() == u'/') {
      Consume();
      Consume();
      break;
    }
    Consume();
  }
  FPrevious = u' ';
}

// Tells whether c begins a new token. With a number in progress, a dot continues it (1.5), and so
// does a sign right after E (1e-5), while 1-5 splits into three tokens. After a dot, a digit
// continues the token (.5) but a letter starts a name, so t.name also gives three.
bool TScanner::StartsToken(char16_t c, bool Blank) const {
  if (!FTokenInProgress) return !Blank;
  const TTokenType kind = FResult.Commands.back().Tokens.back().TokenType;
  if (IsTokenBreak(c)) return true;
  if (c == u'.') return kind != tktInt;
  if (kind == tktDot) return !IsDigit(c) && !Blank;
  if (c == u'+' || c == u'-') {
    if (kind == tktString) return true;
    if (kind == tktInt) return FPrevious != u'E' && FPrevious != u'e';
  }
  return false;
}

void TScanner::StartToken(char16_t c) {
  // The command is created only now, with its own parenthesis count.
  if (!FCommandOpen) {
    FResult.Commands.emplace_back().Tokens.reserve(kTokensReserved);
    FCommandOpen = true;
    FParenthesisDepth = 0;
  }
  // Line and column are taken before anything is consumed, so they point at the token's first
  // character, an opening quote included.
  FResult.Commands.back().Tokens.push_back({tktString, rwNone, std::u16string(1, c), nullptr, FLine, FColumn});
  FTokenInProgress = true;
  TToken& token = Current();

  const char16_t next = Next();
  if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
    StartQuoted(token, c, false);
    return;
  }
  if (c == u':' && (next == u'\'' || next == u'"' || next == u'[')) {
    // Passes the colon, so that ReadQuoted starts at the opening quote or bracket.
    Consume();
    StartQuoted(token, next, true);
    return;
  }

  Consume();
  switch (c) {
    case u'(':
      token.TokenType = tktLeftParenthesis;
      ++FParenthesisDepth;
      FLastLeftParenthesis = {token.LineNum, token.ColumnNum};
      FinishToken();
      return;
    case u')':
      token.TokenType = tktRightParenthesis;
      --FParenthesisDepth;
      FLastRightParenthesis = {token.LineNum, token.ColumnNum};
      FinishToken();
      return;
    case u',':
      token.TokenType = tktComma;
      FinishToken();
      return;
    case u'.':
      // Left unfinished, because a digit that follows turns the dot into a number.
      token.TokenType = tktDot;
      return;
    // These stay tktString, and FinishToken looks their text up among the reserved words. A sign
    // is thus a token of its own: -5 gives - and 5.
    case u'-':
    case u'+':
    case u'*':
    case u'/':
    case u'=':
      FinishToken();
      return;
    case u'|':
      TakeIf(u'|');
      FinishToken();
      return;
    case u'<':
      if (At(FPos) == u'=' || At(FPos) == u'>') TakeIf(At(FPos));
      FinishToken();
      return;
    case u'>':
      TakeIf(u'=');
      FinishToken();
      return;
    default:
      if (IsDigit(c)) token.TokenType = tktInt;
      return;
  }
}

void TScanner::StartQuoted(TToken& Token, char16_t Opening, bool AfterColon) {
  // A colon form and a back-quoted text are plain words: a parameter, or a name.
  if (AfterColon || Opening == u'`') {
    Token.TokenType = tktString;
  } else {
    // With these kinds FinishToken leaves the text alone, so a quoted 'SELECT' does not become a
    // reserved word.
    Token.TokenType = Opening == u'[' ? tktBracketedString : tktQuotedString;
  }
  // A colon form keeps its colon until the parameter is named.
  if (!AfterColon) Token.Text.clear();
  ReadQuoted(Opening == u'[' ? u']' : Opening, Opening == u'`');
  FinishToken(Opening == u'`');
  // A back-quoted word may count as a reserved word, but never as a particular one.
  if (Opening == u'`') Token.ReservedWord = rwNone;
}

void TScanner::TakeIf(char16_t Wanted) {
  if (At(FPos) != Wanted) return;
  Current().Text += Wanted;
  Consume();
}

// Expects the position at the opening quote. If the script ends before the closing one,
// FStringOpen stays set and EndCommand raises the error.
void TScanner::ReadQuoted(char16_t Closing, bool BackQuoted) {
  FStringStart = Here();
  FStringOpen = true;
  Consume();
  std::u16string& text = Current().Text;
  while (FPos < FScript.size()) {
    if (BackQuoted && FScript[FPos] == u'\\') {
      Consume();
      // A backslash that ends the script escapes nothing: the text stays open.
      if (FPos == FScript.size()) return;
    }
    const char16_t c = FScript[FPos];
    if (c == Closing) {
      // A doubled closing character stands for one of itself: 'it''s' is read as it's.
      if (Next() == Closing) {
        text += c;
        Consume();
        Consume();
        continue;
      }
      Consume();
      FStringOpen = false;
      return;
    }
    text += c;
    Consume();
  }
}

void TScanner::AppendToToken(char16_t c) {
  TToken& token = Current();
  // In 12ab the error names the a, at column 3: the position still belongs to the character not
  // yet consumed.
  if (token.TokenType == tktInt && !IsNumberCharacter(c)) {
    throw EQDBException(30062, "Invalid numeric symbol '%s' at line %d, column %d", {c, FLine, FColumn});
  }
  if (token.TokenType == tktDot && IsDigit(c)) token.TokenType = tktInt;
  token.Text += c;
}

// Does nothing without a token in progress, so callers need not check. Clearing the flag first
// keeps the EndCommand call from finishing a symbol or quoted text a second time.
void TScanner::FinishToken(bool BackQuoted) {
  if (!FTokenInProgress) return;
  FTokenInProgress = false;
  TToken& token = Current();
  if (token.TokenType == tktInt) {
    // Decided only at the end, because StartsToken and AppendToToken recognise a number in
    // progress by tktInt. 15 stays an integer; 1.5 and 1e5 become tktFloat.
    if (token.Text.find_first_of(u".Ee") != std::u16string::npos) token.TokenType = tktFloat;
  } else if (token.TokenType == tktString) {
    const char16_t first = token.Text.empty() ? u'\0' : token.Text[0];
    if (!FNoParams && !BackQuoted && (first == u':' || first == u'?')) {
      BindParameter(token);
    } else {
      const int word = GetReservedWordIndex(token.Text);
      if (word >= 0) {
        token.TokenType = tktReservedWord;
        token.ReservedWord = static_cast<TReservedWord>(word);
      }
    }
  }
}

void TScanner::BindParameter(TToken& Token) {
  Token.TokenType = tktParameter;
  TSQLParamSource source;
  if (Token.Text[0] == u':') {
    source.Name = Token.Text.substr(1);
  } else if (FParams != nullptr) {
    // Numbered through the whole script, not per command: the second "?" gets position 2 and the
    // name Param2. A named parameter keeps position 0, which FindParamValue takes as a search by
    // name.
    source.Position = ++FQuestionMarks;
    const std::string number = std::to_string(FQuestionMarks);
    source.Name = u"Param" + std::u16string(number.begin(), number.end());
  }
  Token.Text = source.Name;
  const TQDBSQLParam* value = FindParamValue(FParams, source);
  if (value == nullptr) throw EQDBException(30358, "Value for parameter '%s' not found", {source.Name});
  auto copy = std::make_unique<TQDBVariant>();
  copy->Assign(*value, true);
  // Points at the heap object, which stays in place when ParamValues grows or is moved to the
  // lexer.
  Token.ParamValue = copy.get();
  FResult.ParamValues.push_back(std::move(copy));
  // Added together with the value, so that both lists keep the same order; RebindParams pairs them
  // by index.
  FResult.ParamSources.push_back(std::move(source));
}

void TScanner::EndCommand() {
  // Comes before the checks, so an error in binding the last token is raised ahead of those below.
  FinishToken();
  FPrevious = u' ';
  if (!FCommandOpen) return;
  FCommandOpen = false;
  // Judged when the command ends, naming the parenthesis opened last: in ((a) that is column 2. It
  // goes before the quote check, so an unclosed quote inside an open parenthesis is reported as a
  // missing ")".
  if (FParenthesisDepth > 0) {
    throw EQDBException(30059, "Missing symbol ')' at line %d, column %d",
                        {FLastLeftParenthesis.Line, FLastLeftParenthesis.Column});
  }
  if (FParenthesisDepth < 0) {
    throw EQDBException(30060, "Unexpected symbol ')' found at line %d, column %d",
                        {FLastRightParenthesis.Line, FLastRightParenthesis.Column});
  }
  if (FStringOpen) {
    throw EQDBException(30061, "Unterminated string at line %d, column %d", {FStringStart.Line, FStringStart.Column});
  }
}

}  // namespace

// Shared by the scan and RebindParams, so both find values by the same rule. The result points
// into Params, and is null without a list, for an unknown name or for a position beyond the count.
const TQDBSQLParam* FindParamValue(const TQDBSQLParams* Params, const TSQLParamSource& Source) {
  if (Params == nullptr) return nullptr;
  if (Source.Position == 0) return Params->GetParamByName(Source.Name);
  // Source positions count from 1 and Items from 0: position 2 reads Items(1).
  return Source.Position <= Params->Count() ? &Params->Items(Source.Position - 1) : nullptr;
}

TSQLScanResult ScanSQL(std::u16string_view Script, const TQDBSQLParams* Params, bool NoParams) {
  return TScanner(Script, Params, NoParams).Run();
}

}  // namespace qdb
