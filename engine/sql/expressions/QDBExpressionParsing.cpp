// The token operations of the parser and the entry points that run it over a text or
// over a statement's tokenizer.

#include <algorithm>

#include "engine/components/datasets/QDBDataSet.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "platform/text/CodePage.h"

namespace qdb {
namespace {

// Ends a parse: the nodes kept for backtracking are freed, the depth starts again,
// and the tokenizer, which belongs to the caller, is forgotten.
class TParseScope {
public:
  TParseScope(TParseMemo& Memo, TQDBLexer*& Lexer, std::int32_t& Depth) : FMemo(Memo), FLexer(Lexer), FDepth(Depth) {}
  TParseScope(const TParseScope&) = delete;
  TParseScope& operator=(const TParseScope&) = delete;
  ~TParseScope() {
    FMemo.Clear();
    FDepth = 0;
    FLexer = nullptr;
  }

private:
  TParseMemo& FMemo;
  TQDBLexer*& FLexer;
  std::int32_t& FDepth;
};

}  // namespace

bool TQDBExpression::GetCurrentToken() {
  if (LLex != nullptr && LLex->GetCurrentToken(Token)) return true;
  // Past the end: no text, and the place of the command's last token (of an earlier
  // command's when this one has none, else the start of the text), so that a message
  // about the end of a command points into the text.
  std::int32_t line = 1;
  std::int32_t column = 1;
  if (LLex != nullptr) {
    for (std::int32_t commandNo = std::min(LLex->CurrentCommandNo(), LLex->NumCommands() - 1); commandNo >= 0;
         --commandNo) {
      const auto& tokens = LLex->Commands()[commandNo].Tokens;
      if (tokens.empty()) continue;
      line = tokens.back().LineNum;
      column = tokens.back().ColumnNum;
      break;
    }
  }
  Token = TToken();
  Token.LineNum = line;
  Token.ColumnNum = column;
  return false;
}

bool TQDBExpression::GetNextToken() {
  if (LLex != nullptr) {
    TToken next;
    (void)LLex->GetNextToken(next);
  }
  return GetCurrentToken();
}

std::int32_t TQDBExpression::SaveTokenNo() const { return LLex->GetCurrentTokenNo(); }

void TQDBExpression::RestoreTokenNo(std::int32_t TokenNo) {
  LLex->SetCurrentTokenNo(TokenNo);
  GetCurrentToken();
}

bool TQDBExpression::TokenTextIs(std::u16string_view Text) const {
  return Token.TokenType == tktString && Token.Text == Text;
}

std::string TQDBExpression::TokenText() const { return plat::WideToAnsi(Token.Text); }

void TQDBExpression::RaiseExpected(std::int32_t Code, std::string_view Expected) const {
  throw EQDBException(Code, "Token '%s' expected, but '%s' found at line %d, column %d",
                      {std::string(Expected), TokenText(), Token.LineNum, Token.ColumnNum});
}

void TQDBExpression::RaiseAtToken(std::int32_t Code, std::string_view Template) const {
  throw EQDBException(Code, Template, {Token.LineNum, Token.ColumnNum});
}

void TQDBExpression::RaiseWithTokenText(std::int32_t Code, std::string_view Template) const {
  throw EQDBException(Code, Template, {TokenText(), Token.LineNum, Token.ColumnNum});
}

void TQDBExpression::ExpectAndPass(std::u16string_view Text, std::int32_t Code) {
  const bool found = Text == u"(" ? Token.TokenType == tktLeftParenthesis
                     : Text == u")" ? Token.TokenType == tktRightParenthesis
                     : Text == u"," ? Token.TokenType == tktComma
                                    : TokenTextIs(Text);
  if (!found) RaiseExpected(Code, plat::WideToAnsi(Text));
  GetNextToken();
}

TParsedNode TQDBExpression::Wrap(TNodePtr Node) { return TParsedNode(Node.release(), TParsedNodeDeleter{&FMemo}); }

TQDBExprNode::TNodePtr TQDBExpression::Keep(TParsedNode Node) { return TNodePtr(Node.release()); }

void TQDBExpression::ParseEntryBegin(void* Dataset, TQDBLexer* Lexer) {
  LDataset = Dataset;
  LLex = Lexer;
  FNestingDepth = 0;
  // LASTAUTOINC opens its table in the query's database and session, in a condition
  // as in a value: without them a table of a database file could not be found.
  if (Dataset == nullptr) return;
  const TQDBDataSet& query = *static_cast<const TQDBDataSet*>(Dataset);
  FDatabaseName = query.DatabaseName();
  FSessionName = query.SessionName();
}

void TQDBExpression::ParseForFilter(TQDBCursor* Cursor, const std::u16string& Filter, bool CaseInsensitive,
                                    bool PartialKey) {
  LCursor = Cursor;
  FCaseInsensitive = CaseInsensitive;
  FPartialKey = PartialKey;
  TQDBLexer lexer(Filter, nullptr, false);
  if (lexer.NumCommands() == 0) throw EQDBException(30119, "Blank SQL command");
  lexer.GetNextCommand();
  ParseForBooleanExpression(nullptr, &lexer);
  // A filter is one condition: a further word or command is an error, never ignored.
  TParseScope scope(FMemo, LLex, FNestingDepth);
  LLex = &lexer;
  if (!GetCurrentToken() && lexer.GetNextCommand()) GetCurrentToken();
  if (Token.TokenType != tktNone) {
    FRootExprNode.reset();
    RaiseWithTokenText(OwnErrorCode::UnexpectedExpressionToken, "Unexpected token '%s' found at line %d, column %d");
  }
}

void TQDBExpression::ParseForFilter(TQDBCursor* Cursor, const std::string& Filter, bool CaseInsensitive,
                                    bool PartialKey) {
  ParseForFilter(Cursor, plat::AnsiToWide(Filter), CaseInsensitive, PartialKey);
}

void TQDBExpression::ParseForBooleanExpression(void* Dataset, TQDBLexer* Lexer) {
  FRootExprNode.reset();
  ParseEntryBegin(Dataset, Lexer);
  TParseScope scope(FMemo, LLex, FNestingDepth);
  if (!GetCurrentToken()) RaiseAtToken(30118, "Unexpected end of SQL command found at line %d, column %d");
  TParsedNode condition = ParseSearchCondition();
  if (!condition) RaiseWithTokenText(30066, "Boolean expression expected, but '%s' found at line %d, column %d");
  FRootExprNode = Keep(std::move(condition));
  MoveAndNodesToRoot();
  if (LCursor != nullptr) FRootExprNode->AdjustConstantTypes();
}

void TQDBExpression::ParseForValueExpression(void* Dataset, TQDBLexer* Lexer) {
  ParseEntryBegin(Dataset, Lexer);
  TParseScope scope(FMemo, LLex, FNestingDepth);
  if (!GetCurrentToken()) RaiseAtToken(30136, "Unexpected end of SQL command found at line %d, column %d");
  FRootExprNode = Keep(ParseValueExpression());
}

void TQDBExpression::ParseForRowSubqueryExpression(void* Dataset, TQDBLexer* Lexer) {
  ParseEntryBegin(Dataset, Lexer);
  TParseScope scope(FMemo, LLex, FNestingDepth);
  if (!GetCurrentToken()) RaiseAtToken(30497, "Unexpected end of SQL command found at line %d, column %d");
  FRootExprNode = Keep(ParseSubquery(false, false));
}

bool TQDBExpression::ParseForDefaultValueExpression(const std::string& DefaultValue) {
  return ParseForDefaultValueExpression(plat::AnsiToWide(DefaultValue));
}

bool TQDBExpression::ParseForDefaultValueExpression(const std::u16string& DefaultValue) {
  // Errors of the engine and the platform mean "not an expression"; running out of
  // memory is no answer about the text and passes on.
  try {
    TQDBLexer lexer(DefaultValue, nullptr, true);
    if (lexer.NumCommands() == 0) return false;
    lexer.GetNextCommand();
    ParseForValueExpression(nullptr, &lexer);
    TParseScope scope(FMemo, LLex, FNestingDepth);
    LLex = &lexer;
    const bool usedEveryToken = !GetCurrentToken();
    return lexer.NumCommands() == 1 && FRootExprNode != nullptr && usedEveryToken;
  } catch (const plat::Exception&) {
    return false;
  }
}

}  // namespace qdb
