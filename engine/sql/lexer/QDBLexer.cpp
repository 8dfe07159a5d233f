/*
 * Holds the scanned commands and moves a reading position through them. A parser calls
 * GetNextCommand first, reads the first token with GetCurrentToken and goes on with GetNextToken;
 * the token calls all work through CurrentCommand. Tokens point at parameter values owned by
 * FParamValues, which lets RebindParams change the values without touching the tokens.
 */
#include "engine/sql/lexer/QDBLexer.h"

#include <string>
#include <utility>

#include "engine/sql/lexer/SQLScanner.h"
#include "platform/rtl/Exception.h"

namespace qdb {

namespace {

// Widens byte by byte, which is right for ASCII text only.
void AppendAscii(std::u16string& Out, std::string_view Text) { Out.append(Text.begin(), Text.end()); }

}  // namespace

TQDBLexer::TQDBLexer(std::u16string_view SQLScript, const TQDBSQLParams* SQLParams, bool NoParams) {
  TSQLScanResult scanned = ScanSQL(SQLScript, SQLParams, NoParams);
  // Moving the vectors leaves the variants where they are on the heap, so the tokens' ParamValue
  // pointers stay valid.
  FCommands = std::move(scanned.Commands);
  FParamValues = std::move(scanned.ParamValues);
  FParamSources = std::move(scanned.ParamSources);
}

bool TQDBLexer::RebindParams(const TQDBSQLParams* SQLParams) {
  FReboundValues.clear();
  // The first pass only checks and collects, so a mismatch at the last parameter still leaves the
  // earlier ones unchanged. FParamSources runs parallel to the start of FParamValues; values
  // copied by AddToken have no source and are not rebound.
  for (std::size_t i = 0; i < FParamSources.size(); ++i) {
    const TQDBSQLParam* value = FindParamValue(SQLParams, FParamSources[i]);
    const TQDBVariant& bound = *FParamValues[i];
    if (value == nullptr || value->DataType() != bound.DataType() || value->IsNull() != bound.IsNull()) return false;
    FReboundValues.push_back(value);
  }
  for (std::size_t i = 0; i < FReboundValues.size(); ++i) FParamValues[i]->Assign(*FReboundValues[i], true);
  return true;
}

TSQLCommand* TQDBLexer::CurrentCommand() {
  return const_cast<TSQLCommand*>(std::as_const(*this).CurrentCommand());
}

// The pointer leads into FCommands, so AddCommand may invalidate it. Null before the first
// GetNextCommand and after the last command.
const TSQLCommand* TQDBLexer::CurrentCommand() const {
  return FCurrentCommandNo >= 0 && FCurrentCommandNo < NumCommands() ? &FCommands[FCurrentCommandNo] : nullptr;
}

bool TQDBLexer::GetNextCommand() {
  // Stops at NumCommands(): with two commands the number goes from -1 to 0, 1 and 2, and then
  // stays at 2. The token position of the command entered is not reset.
  if (FCurrentCommandNo < NumCommands()) ++FCurrentCommandNo;
  return FCurrentCommandNo < NumCommands();
}

bool TQDBLexer::SetCurrentCommandNo(std::int32_t CommandNo) {
  if (CommandNo < 0 || CommandNo > NumCommands()) return false;
  FCurrentCommandNo = CommandNo;
  return true;
}

bool TQDBLexer::GetCurrentToken(TToken& Token) const {
  const TSQLCommand* command = CurrentCommand();
  if (command == nullptr || !command->HasToken(command->CurrentTokenNo)) {
    Token.TokenType = tktNone;
    return false;
  }
  Token = command->Tokens[command->CurrentTokenNo];
  return true;
}

bool TQDBLexer::LookNextToken(TToken& Token) const {
  const TSQLCommand* command = CurrentCommand();
  // The test for INT32_MAX keeps the addition from overflowing.
  if (command == nullptr || command->CurrentTokenNo == INT32_MAX || !command->HasToken(command->CurrentTokenNo + 1)) {
    Token.TokenType = tktNone;
    Token.Text.clear();
    return false;
  }
  Token = command->Tokens[command->CurrentTokenNo + 1];
  return true;
}

bool TQDBLexer::GetNextToken(TToken& Token) {
  // Looks before it moves, so the first call on a fresh command gives token 1, not token 0.
  const bool found = LookNextToken(Token);
  if (TSQLCommand* command = CurrentCommand(); command != nullptr && command->CurrentTokenNo < INT32_MAX) {
    ++command->CurrentTokenNo;
  }
  return found;
}

std::int32_t TQDBLexer::GetCurrentTokenNo() const {
  const TSQLCommand* command = CurrentCommand();
  return command == nullptr ? 0 : command->CurrentTokenNo;
}

bool TQDBLexer::SetCurrentTokenNo(std::int32_t TokenNo, TToken& Token) {
  SetCurrentTokenNo(TokenNo);
  return GetCurrentToken(Token);
}

bool TQDBLexer::SetCurrentTokenNo(std::int32_t TokenNo) {
  TSQLCommand* command = CurrentCommand();
  if (command == nullptr) return false;
  // Stored even when no such token exists; the result only tells whether there is one.
  command->CurrentTokenNo = TokenNo;
  return command->HasToken(TokenNo);
}

bool TQDBLexer::GetNextSpecifiedToken(TToken& Token, TTokenTypes TokenTypes) {
  // The search starts after the current token. When it fails the position is not put back, so a
  // caller that wants to return must save GetCurrentTokenNo first.
  while (GetNextToken(Token)) {
    if (TokenTypes.Contains(Token.TokenType)) return true;
  }
  return false;
}

void TQDBLexer::AddCommand() {
  FCommands.emplace_back();
  FCurrentCommandNo = NumCommands() - 1;
}

void TQDBLexer::AddToken(const TToken& Token) {
  TSQLCommand* command = CurrentCommand();
  if (command == nullptr) throw plat::EListError(FCurrentCommandNo);
  // The value is copied and kept before the token goes in, so that no failure leaves a
  // token pointing at the caller's value.
  TToken added = Token;
  if (Token.ParamValue != nullptr) {
    auto copy = std::make_unique<TQDBVariant>();
    copy->Assign(*Token.ParamValue, true);
    added.ParamValue = copy.get();
    FParamValues.push_back(std::move(copy));
  }
  command->Tokens.push_back(std::move(added));
  // The position follows the token just added; reading a built command from its start takes
  // SetCurrentTokenNo(0) first.
  command->CurrentTokenNo = command->NumTokens() - 1;
}

std::u16string TQDBLexer::Test([[maybe_unused]] bool Generate, bool ShowDetails) const {
  std::u16string out;
  AppendAscii(out, "Number of commands: " + std::to_string(NumCommands()));
  for (std::size_t i = 0; i < FCommands.size(); ++i) {
    AppendAscii(out, "\r\nCommand #" + std::to_string(i + 1) + ":\r\n");
    for (const TToken& token : FCommands[i].Tokens) {
      out += token.Text;
      out += u"\r\n";
      if (!ShowDetails) continue;
      AppendAscii(out, std::string("Type = ") + GetTokenTypeName(token.TokenType) + "\r\n");
      AppendAscii(out, "ReservedWord = ");
      // The index is checked before the table is read; one outside it prints None.
      AppendAscii(out, token.ReservedWord < ReservedWordCount ? ReservedWordTexts[token.ReservedWord] : "None");
      AppendAscii(out, "\r\nLine = " + std::to_string(token.LineNum) + "\r\nColumn = " +
                           std::to_string(token.ColumnNum) + "\r\n\r\n");
    }
  }
  return out;
}

}  // namespace qdb
