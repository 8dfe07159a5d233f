// The parser's lower half, second part: function calls, aggregates, CAST, CASE and
// COALESCE. A call raises once its name is read and what follows does not fit.

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "engine/sql/expressions/NestingLevel.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/expressions/QDBNodeFactories.h"
#include "engine/sql/expressions/QDBSQLTypeName.h"
#include "engine/sql/nodes/QDBExprNodeArithmetic.h"
#include "engine/sql/nodes/QDBExprNodeBlob.h"
#include "engine/sql/nodes/QDBExprNodeCase.h"
#include "engine/sql/nodes/QDBExprNodeCast.h"
#include "engine/sql/nodes/QDBExprNodeConst.h"
#include "engine/sql/nodes/QDBExprNodeDateFunction.h"
#include "engine/sql/nodes/QDBExprNodeStringFunction.h"
#include "engine/sql/nodes/QDBExprNodeSystem.h"
#include "platform/text/CodePage.h"

namespace qdb {
namespace {

// Turns calls into nodes by one pattern: check the name at the current token, pass it and the "(",
// parse the arguments with the value rules, check separators and ")", and wrap the finished node.
// A rule whose name does not match returns nothing and passes no token, so dispatching rules can
// choose by name. Arguments lead back into the value and condition rules, so calls nest, and
// several rules open a nesting level to bound that recursion. On success the token stands just
// past the call, where the caller reads on.
constexpr std::string_view ArgumentExpected = "Argument expected for function '%s' at line %d, column %d";
constexpr std::string_view StringArgumentExpected =
    "String argument expected for function '%s', but '%s' found at line %d, column %d";
constexpr std::string_view DateFormatExpected = "Const DateFormat string expected, but '%s' found at line %d, column %d";
constexpr std::string_view CaseWhenExpressionExpected =
    "When Expression for CASE function expected, but '%s' found at line %d, column %d";

// Ties the word the lexer gives to the operator of the node. Name serves the text of the error for
// a missing argument.
struct TMathFunction {
  TReservedWord Word;
  TQDBDataOperator Operator;
  std::string_view Name;
};

// Functions that take exactly one numeric argument. ParseMathFunctions searches these rows, so the
// parser needs no new rule for another function of this kind; POWER and ROUND take more arguments
// and have rules of their own.
constexpr TMathFunction OneArgumentFunctions[] = {
    {rwABS, doABS, "ABS"},       {rwACOS, doACOS, "ACOS"}, {rwASIN, doASIN, "ASIN"}, {rwATAN, doATAN, "ATAN"},
    {rwCEIL, doCEIL, "CEIL"},    {rwCOS, doCOS, "COS"},    {rwEXP, doEXP, "EXP"},    {rwFLOOR, doFLOOR, "FLOOR"},
    {rwLOG, doLOG, "LOG"},       {rwRAND, doRAND, "RAND"}, {rwSIGN, doSIGN, "SIGN"}, {rwSIN, doSIN, "SIN"},
    {rwSQR, doSQR, "SQR"},       {rwSQRT, doSQRT, "SQRT"},
};

}  // namespace

// Commits only at the "*". For COUNT(x) it returns nothing with the name and "(" already consumed,
// so the caller must go back before trying ParseSetFunction. This rule has to come first: on
// COUNT(*) the other one would find no value at the "*" and raise 30102.
TParsedNode TQDBExpression::ParseCountAll() {
  CountRuleCall();
  if (!TokenIs(rwCOUNT)) return {};
  // Kept because Token moves on while the call is read, and a later error has to point at the
  // name.
  const TToken name = Token;
  GetNextToken();
  if (Token.TokenType != tktLeftParenthesis) return {};
  GetNextToken();
  if (!TokenTextIs(u"*")) return {};
  GetNextToken();
  ExpectAndPass(u")", 30073);
  const TQDBAggregateNodeFactory& factory = AggregateNodeFactory();
  if (!factory) {
    // Token is past the ")" by now. Putting the name back makes the message show COUNT with its
    // own line and column.
    Token = name;
    RaiseWithTokenText(OwnErrorCode::AggregatesNotAvailable,
                       "Aggregate functions are not available: '%s' found at line %d, column %d");
  }
  return Wrap(factory(doCOUNTALL, false, nullptr));
}

// Here the name alone commits: a missing "(", argument or ")" raises instead of returning nothing.
// The argument is a full value expression, so it is counted as one nesting level.
TParsedNode TQDBExpression::ParseSetFunction() {
  CountRuleCall();
  static constexpr std::pair<TReservedWord, TQDBDataOperator> Functions[] = {
      {rwCOUNT, doCOUNT}, {rwAVG, doAVG}, {rwMAX, doMAX}, {rwMIN, doMIN}, {rwSUM, doSUM}};
  TQDBDataOperator op = doUNDEFINED;
  for (const auto& [word, function] : Functions) {
    if (TokenIs(word)) op = function;
  }
  if (op == doUNDEFINED) return {};
  const TToken name = Token;
  TNestingLevel level(*this);
  level.Deepen();
  GetNextToken();
  const bool distinct = TokenIs(rwDISTINCT);
  if (distinct) GetNextToken();
  ExpectAndPass(u"(", 30074);
  TParsedNode argument = ParseValueExpression();
  if (!argument) throw EQDBException(30102, ArgumentExpected, {OperatorToText(op), Token.LineNum, Token.ColumnNum});
  ExpectAndPass(u")", 30075);
  const TQDBAggregateNodeFactory& factory = AggregateNodeFactory();
  if (!factory) {
    Token = name;
    RaiseWithTokenText(OwnErrorCode::AggregatesNotAvailable,
                       "Aggregate functions are not available: '%s' found at line %d, column %d");
  }
  return Wrap(factory(op, distinct, Keep(std::move(argument))));
}

// In CAST(NULL AS INTEGER) ParseNullLiteral stops at AS, this method passes AS, and ParseCast
// finds INTEGER as the current token. With another operand, as in CAST(a AS INTEGER), AS is still
// there for ParseCast to pass.
TParsedNode TQDBExpression::ParseCastOperand() {
  CountRuleCall();
  const std::int32_t mark = SaveTokenNo();
  TParsedNode null = ParseNullLiteral();
  if (null) {
    GetNextToken();  // the word after NULL is passed as it stands
    return null;
  }
  RestoreTokenNo(mark);
  return ParseValueExpression();
}

// Up to the operand a misfit returns nothing; from the type name on it raises. In CAST(a AS
// VARCHAR(20)) the operand is a, the type comes from VARCHAR and the size is a constant node
// holding 20.
TParsedNode TQDBExpression::ParseCast() {
  CountRuleCall();
  if (!TokenIs(rwCAST)) return {};
  GetNextToken();
  if (Token.TokenType != tktLeftParenthesis) return {};
  TNestingLevel level(*this);
  level.Deepen();
  GetNextToken();
  TParsedNode operand = ParseCastOperand();
  if (!operand) return {};
  // Neither separator is demanded here, because after NULL it has already been passed by
  // ParseCastOperand.
  if (Token.TokenType == tktComma || TokenIs(rwAS)) GetNextToken();
  const TQDBAdvancedFieldType type = SQLNameToAdvancedFieldType(TokenText());
  // The lookup gives a type for the word, and one that is not scalar is refused before a size is
  // read. The message names the type found by the lookup, not the word in the text.
  if (!IsScalarAdvancedFieldType(type)) {
    throw EQDBException(30077, "Cannot convert an expression to specified type: '%s'",
                        {std::string(GetAdvancedFieldTypeName(type))});
  }
  GetNextToken();
  // Stays empty when no parentheses follow the type, and the cast node is then built without a
  // size.
  TParsedNode size;
  if (Token.TokenType == tktLeftParenthesis) {
    GetNextToken();
    size = ParseNumericValueExpression();
    ExpectAndPass(u")", 30465);
  }
  if (Token.TokenType != tktRightParenthesis) RaiseExpected(30076, ")");
  TParsedNode cast =
      Wrap(std::make_unique<TQDBExprNodeCast>(Keep(std::move(operand)), type, Keep(std::move(size))));
  GetNextToken();
  return cast;
}

// Each alternative tests its own name first and returns nothing only at that test; with the name
// matched it gives a node or raises. The names differ, so the order of the table does not change
// the result.
TParsedNode TQDBExpression::ParseNumericValueFunction() {
  CountRuleCall();
  using TFunctionRule = TParsedNode (TQDBExpression::*)();
  static constexpr TFunctionRule Alternatives[] = {
      &TQDBExpression::ParsePositionExpression,  &TQDBExpression::ParseExtractExpression,
      &TQDBExpression::ParseLengthExpression,    &TQDBExpression::ParseLastAutoincFunction,
      &TQDBExpression::ParseRowNumFunction,      &TQDBExpression::ParseMathFunctions,
  };
  const std::int32_t mark = SaveTokenNo();
  for (TFunctionRule rule : Alternatives) {
    RestoreTokenNo(mark);
    if (TParsedNode node = (this->*rule)()) return node;
  }
  return {};
}

// Takes either name with either separator, as in POS('b', s) or POSITION('b' IN s). The text
// sought becomes the first child and the text searched the second. Errors name the function POS in
// both spellings.
TParsedNode TQDBExpression::ParsePositionExpression() {
  CountRuleCall();
  if (!TokenIs(rwPOS) && !TokenIs(rwPOSITION)) return {};
  GetNextToken();
  ExpectAndPass(u"(", 30078);
  TParsedNode sought = ParseStringValueExpression();
  if (!sought) throw EQDBException(30079, ArgumentExpected, {std::string("POS"), Token.LineNum, Token.ColumnNum});
  if (Token.TokenType != tktComma && !TokenIs(rwIN)) RaiseExpected(30080, ",' or 'IN");
  GetNextToken();
  TParsedNode searched = ParseStringValueExpression();
  if (!searched) throw EQDBException(30081, ArgumentExpected, {std::string("POS"), Token.LineNum, Token.ColumnNum});
  ExpectAndPass(u")", 30082);
  return Wrap(std::make_unique<TQDBExprNodeStringFunction>(doPOS, Keep(std::move(sought)), Keep(std::move(searched)),
                                                           true, false));
}

// Reads the form EXTRACT(YEAR FROM d). The part is stored in the node as an enumeration value, so
// only the source after FROM becomes a child.
TParsedNode TQDBExpression::ParseExtractExpression() {
  CountRuleCall();
  if (!TokenIs(rwEXTRACT)) return {};
  GetNextToken();
  ExpectAndPass(u"(", 20277);
  static constexpr std::string_view Parts = "YEAR or MONTH or DAY or HOUR or MINUTE or SECOND";
  // Two codes tell two mistakes apart: 20278 when the token is not a reserved word at all, 20279
  // when it is one but none of the six parts.
  if (Token.TokenType != tktReservedWord) RaiseExpected(20278, Parts);
  static constexpr std::pair<TReservedWord, TQDBDateTimeExtractField> Fields[] = {
      {rwYEAR, dtefYear}, {rwMONTH, dtefMonth},   {rwDAY, dtefDay},
      {rwHOUR, dtefHour}, {rwMINUTE, dtefMinute}, {rwSECOND, dtefSecond}};
  const auto* field = std::find_if(std::begin(Fields), std::end(Fields),
                                   [this](const auto& entry) { return TokenIs(entry.first); });
  if (field == std::end(Fields)) RaiseExpected(20279, Parts);
  GetNextToken();
  if (!TokenIs(rwFROM)) RaiseExpected(20280, "FROM");
  GetNextToken();
  // The source is read by the rule for primaries rather than for whole value expressions, and the
  // ")" must follow directly after it.
  TParsedNode source = ParseValueExpressionPrimary();
  if (!source) RaiseExpected(20281, "EXTRACT (... FROM ...)");
  ExpectAndPass(u")", 20282);
  return Wrap(std::make_unique<TQDBExprNodeDateFunction>(doEXTRACT, field->second, Keep(std::move(source))));
}

// A missing argument raises 30085 before the ")" is looked at; 30084 means that an argument was
// read but something other than ")" follows it.
TParsedNode TQDBExpression::ParseLengthExpression() {
  CountRuleCall();
  if (!TokenIs(rwLENGTH)) return {};
  GetNextToken();
  ExpectAndPass(u"(", 30083);
  TParsedNode argument = ParseStringValueExpression();
  if (!argument) throw EQDBException(30085, ArgumentExpected, {std::string("LENGTH"), Token.LineNum, Token.ColumnNum});
  ExpectAndPass(u")", 30084);
  return Wrap(std::make_unique<TQDBExprNodeStringFunction>(doLENGTH, Keep(std::move(argument)), true, false));
}

// Reads a table name, an optional MEMORY and a column name, as in LASTAUTOINC(t MEMORY, c). Both
// names are the text of whatever token stands there, taken without a check of its kind, and not
// expressions.
TParsedNode TQDBExpression::ParseLastAutoincFunction() {
  CountRuleCall();
  if (!TokenIs(rwLAST_AUTOINC)) return {};
  GetNextToken();
  ExpectAndPass(u"(", 30086);
  const std::string tableName = TokenText();
  GetNextToken();
  const bool inMemory = TokenIs(rwMEMORY);
  if (inMemory) GetNextToken();
  ExpectAndPass(u",", 30334);
  const std::string columnName = TokenText();
  GetNextToken();
  ExpectAndPass(u")", 30089);
  // The session and database names are those the expression holds at this moment, so they have to
  // be set before the parse. The table counts as in memory if either the MEMORY word or the
  // InMemory flag of the expression says so.
  return Wrap(std::make_unique<TQDBExprNodeSystem>(doLASTAUTOINC, FSessionName, FDatabaseName, tableName, columnName,
                                                   inMemory || InMemory));
}

// A bare word without parentheses or arguments, so the node gets empty names and the rule cannot
// raise.
TParsedNode TQDBExpression::ParseRowNumFunction() {
  CountRuleCall();
  if (!TokenIs(rwROWNUM)) return {};
  GetNextToken();
  return Wrap(std::make_unique<TQDBExprNodeSystem>(doROWNUM, "", "", "", "", false));
}

// Chooses by the current word and leaves it in place; the rule chosen passes it. With no match it
// returns nothing at an unchanged position.
TParsedNode TQDBExpression::ParseMathFunctions() {
  CountRuleCall();
  if (TokenIs(rwPOWER)) return ParsePowerFunction();
  if (TokenIs(rwROUND)) return ParseRoundFunction();
  for (const TMathFunction& function : OneArgumentFunctions) {
    if (TokenIs(function.Word)) return ParseMathFunction(function.Word, function.Operator, function.Name);
  }
  return {};
}

// Shared by the rows of OneArgumentFunctions, so 20261 to 20263 do not tell which function failed;
// the text of 20262 does, through Name.
TParsedNode TQDBExpression::ParseMathFunction(TReservedWord Word, TQDBDataOperator Operator, std::string_view Name) {
  CountRuleCall();
  if (!TokenIs(Word)) return {};
  GetNextToken();
  ExpectAndPass(u"(", 20261);
  TParsedNode argument = ParseNumericValueExpression();
  if (!argument) throw EQDBException(20262, ArgumentExpected, {std::string(Name), Token.LineNum, Token.ColumnNum});
  ExpectAndPass(u")", 20263);
  return Wrap(std::make_unique<TQDBExprNodeArithmetic>(Operator, Keep(std::move(argument)), true, false));
}

// Passes the first token unchecked and so relies on ParseMathFunctions having seen POWER there.
// POWER(2, 3) gives the children 2 and 3, base before exponent.
TParsedNode TQDBExpression::ParsePowerFunction() {
  CountRuleCall();
  GetNextToken();
  ExpectAndPass(u"(", 20264);
  TParsedNode base = ParseNumericValueExpression();
  if (!base) throw EQDBException(20265, ArgumentExpected, {std::string("POWER"), Token.LineNum, Token.ColumnNum});
  if (Token.TokenType != tktComma) RaiseAtToken(20267, "comma (\",\") expected but not found at line %d, column %d");
  GetNextToken();
  TParsedNode exponent = ParseNumericValueExpression();
  if (!exponent) throw EQDBException(20268, ArgumentExpected, {std::string("POWER"), Token.LineNum, Token.ColumnNum});
  ExpectAndPass(u")", 20266);
  return Wrap(std::make_unique<TQDBExprNodeArithmetic>(doPOWER, Keep(std::move(base)), Keep(std::move(exponent)),
                                                       true, false));
}

// Takes one to three arguments and, like POWER, relies on the caller having matched the name. The
// optional ones are appended in reading order, so their position among the children tells what
// they are, and a mode can be given only after the digits.
TParsedNode TQDBExpression::ParseRoundFunction() {
  CountRuleCall();
  GetNextToken();
  ExpectAndPass(u"(", 30502);
  // This lambda throws on every call, so the code after each check can use the node without
  // testing it again.
  auto argumentMissing = [this](std::int32_t Code) {
    throw EQDBException(Code, ArgumentExpected, {std::string("ROUND"), Token.LineNum, Token.ColumnNum});
  };
  TParsedNode value = ParseNumericValueExpression();
  if (!value) argumentMissing(30503);
  TParsedNode round = Wrap(std::make_unique<TQDBExprNodeArithmetic>(doROUND, Keep(std::move(value)), true, false));
  if (Token.TokenType == tktComma) {
    GetNextToken();
    TParsedNode digits = ParseNumericValueExpression();
    if (!digits) argumentMissing(30504);
    round->Children.push_back(Keep(std::move(digits)));
    if (Token.TokenType == tktComma) {
      GetNextToken();
      // The mode is a single reserved word, not an expression, and travels as the integer value of
      // TReservedWord. Whatever reads this child depends on the numbering of that enumeration.
      if (Token.TokenType != tktReservedWord) argumentMissing(30505);
      TQDBVariant mode;
      mode.SetAsInteger(static_cast<std::int32_t>(Token.ReservedWord));
      round->Children.push_back(Keep(MakeConstant(std::move(mode))));
      GetNextToken();
    }
  }
  ExpectAndPass(u")", 30506);
  return round;
}

// Compares the current word without passing it; the three rules it calls pass the name unchecked,
// so they must not be called from elsewhere without the same test.
TParsedNode TQDBExpression::ParseStringValueFunction() {
  CountRuleCall();
  static constexpr std::pair<TReservedWord, TQDBDataOperator> TextFunctions[] = {
      {rwUPPER, doUPPER}, {rwLOWER, doLOWER}, {rwTRIM, doTRIM}, {rwLTRIM, doLTRIM}, {rwRTRIM, doRTRIM}};
  for (const auto& [word, op] : TextFunctions) {
    if (TokenIs(word)) return ParseTextFunction(op);
  }
  if (TokenIs(rwTOSTRING)) return ParseToString();
  if (TokenIs(rwSUBSTRING)) return ParseSubstring();
  return {};
}

// The argument is tested only after the ")" has been passed. UPPER() therefore gets through the
// parenthesis check and raises 30092, while a token that neither begins an argument nor closes the
// call raises 30091.
TParsedNode TQDBExpression::ParseTextFunction(TQDBDataOperator Operator) {
  CountRuleCall();
  GetNextToken();
  ExpectAndPass(u"(", 30090);
  TParsedNode argument = ParseStringValueExpression();
  ExpectAndPass(u")", 30091);
  if (!argument) {
    throw EQDBException(30092, StringArgumentExpected,
                        {OperatorToText(Operator), TokenText(), Token.LineNum, Token.ColumnNum});
  }
  return Wrap(std::make_unique<TQDBExprNodeStringFunction>(Operator, Keep(std::move(argument)), true, false));
}

// The format is a quoted string in the text, not an expression, so the node gets it as plain text
// beside its one child, the value. A comma or FROM may separate the two.
TParsedNode TQDBExpression::ParseToString() {
  CountRuleCall();
  GetNextToken();
  ExpectAndPass(u"(", 30093);
  TParsedNode value = ParseValueExpression();
  if (!value) throw EQDBException(30094, ArgumentExpected, {std::string("TOSTRING"), Token.LineNum, Token.ColumnNum});
  if (Token.TokenType != tktComma && !TokenIs(rwFROM)) RaiseExpected(30095, ",");
  GetNextToken();
  if (Token.TokenType != tktQuotedString) RaiseWithTokenText(30096, DateFormatExpected);
  // The node is built before the token is passed, because TokenText reads the current token and
  // the format would be gone afterwards.
  TParsedNode node = Wrap(std::make_unique<TQDBExprNodeDateFunction>(doTOSTRING, Keep(std::move(value)), TokenText()));
  GetNextToken();
  ExpectAndPass(u")", 30097);
  return node;
}

// Accepts SUBSTRING(s, 2, 3) as well as SUBSTRING(s FROM 2 FOR 3). The children are the text, the
// start and, when given, the length.
TParsedNode TQDBExpression::ParseSubstring() {
  CountRuleCall();
  GetNextToken();
  ExpectAndPass(u"(", 30098);
  auto argumentMissing = [this](std::int32_t Code) {
    throw EQDBException(Code, ArgumentExpected, {std::string("SUBSTRING"), Token.LineNum, Token.ColumnNum});
  };
  TParsedNode text = ParseStringValueExpression();
  if (!text) argumentMissing(30099);
  if (Token.TokenType != tktComma && !TokenIs(rwFROM)) RaiseExpected(30100, ",' or 'from");
  GetNextToken();
  TParsedNode start = ParseNumericValueExpression();
  if (!start) argumentMissing(30101);
  TParsedNode node = Wrap(std::make_unique<TQDBExprNodeStringFunction>(doSUBSTRING, Keep(std::move(text)),
                                                                       Keep(std::move(start)), true, false));
  // The length is optional: SUBSTRING(s, 2) meets ")" here and keeps two children. A token that
  // neither introduces a length nor closes the call raises 30103.
  if (Token.TokenType == tktComma || TokenIs(rwFOR)) {
    GetNextToken();
    if (TParsedNode length = ParseNumericValueExpression()) node->Children.push_back(Keep(std::move(length)));
  } else if (Token.TokenType != tktRightParenthesis) {
    RaiseExpected(30103, ")' or ',' or 'FOR");
  }
  ExpectAndPass(u")", 30104);
  return node;
}

// Returns nothing unless the name matches, then insists on a text, a comma and a quoted format.
// Unlike TOSTRING it takes no FROM as separator.
TParsedNode TQDBExpression::ParseToDate() {
  CountRuleCall();
  if (!TokenIs(rwTODATE)) return {};
  TNestingLevel level(*this);
  level.Deepen();
  GetNextToken();
  ExpectAndPass(u"(", 30105);
  TParsedNode text = ParseStringValueExpression();
  if (!text) throw EQDBException(30107, ArgumentExpected, {std::string("ToDate"), Token.LineNum, Token.ColumnNum});
  ExpectAndPass(u",", 30108);
  // A parameter or a field is refused here even if it holds a text, since the format has to be
  // known when the node is built.
  if (Token.TokenType != tktQuotedString) RaiseWithTokenText(30109, DateFormatExpected);
  TParsedNode node = Wrap(std::make_unique<TQDBExprNodeDateFunction>(doTODATE, Keep(std::move(text)), TokenText()));
  GetNextToken();
  ExpectAndPass(u")", 30106);
  return node;
}

// Looks at the word without passing it, since ParseCoalesce and ParseCase open their nesting level
// first and then pass the name themselves.
TParsedNode TQDBExpression::ParseCaseExpression() {
  CountRuleCall();
  if (TokenIs(rwCOALESCE)) return ParseCoalesce();
  if (TokenIs(rwCASE)) return ParseCase();
  return {};
}

// Gathers the arguments first and builds the node from the complete list, so a broken list raises
// before a COALESCE node exists.
TParsedNode TQDBExpression::ParseCoalesce() {
  CountRuleCall();
  TNestingLevel level(*this);
  level.Deepen();
  GetNextToken();
  ExpectAndPass(u"(", 20275);
  // Empty parentheses get an error of their own. Past this point the loop reads at least one
  // argument or raises, so the node is not created from an empty list.
  if (Token.TokenType == tktRightParenthesis) {
    RaiseAtToken(20276, "COALESCE arguments are missing at line %d, column %d");
  }
  std::vector<TParsedNode> arguments;
  // Arguments are separated by commas or by nothing; wherever one is due and none can
  // be read, the list is broken.
  for (;;) {
    TParsedNode argument = ParseValueExpression();
    if (!argument) RaiseExpected(OwnErrorCode::FunctionNotClosed, ")");
    arguments.push_back(std::move(argument));
    // After a comma another argument is due, so COALESCE(a,) raises at the ")". In COALESCE(a b)
    // neither branch applies after a, and the next round reads b as the second argument.
    if (Token.TokenType == tktComma) {
      GetNextToken();
    } else if (Token.TokenType == tktRightParenthesis) {
      GetNextToken();
      break;
    }
  }
  std::vector<TNodePtr> nodes;
  nodes.reserve(arguments.size());
  for (TParsedNode& argument : arguments) nodes.push_back(Keep(std::move(argument)));
  return Wrap(TQDBExprNodeCase::CreateCoalesce(std::move(nodes)));
}

// The word after CASE picks the form: WHEN means that conditions follow, anything else is taken as
// the input value of the simple form. The level opened here stays open while all branches are
// parsed.
TParsedNode TQDBExpression::ParseCase() {
  CountRuleCall();
  TNestingLevel level(*this);
  level.Deepen();
  GetNextToken();
  return TokenIs(rwWHEN) ? ParseSearchedCase() : ParseSimpleCase();
}

// Handles CASE x WHEN 1 THEN 'a' ELSE 'b' END, where x is the input and each WHEN holds a value to
// match it with.
TParsedNode TQDBExpression::ParseSimpleCase() {
  CountRuleCall();
  TParsedNode input = ParseValueExpression();
  if (!input) {
    RaiseWithTokenText(30467, "Input expression for CASE function expected, but '%s' found at line %d, column %d");
  }
  std::unique_ptr<TQDBExprNodeCase> made = TQDBExprNodeCase::CreateSimpleCase(Keep(std::move(input)));
  // The reference is taken before Wrap receives the pointer, because the methods that add branches
  // belong to TQDBExprNodeCase and result hands out a general node. It stays valid as long as
  // result holds the node.
  TQDBExprNodeCase& node = *made;
  TParsedNode result = Wrap(std::move(made));
  // The body runs before the test, so at least one WHEN is required and CASE x END raises 30468.
  // Each round adds one WHEN value and then one result, which keeps the two in step: the second
  // result belongs to the second WHEN.
  do {
    if (!TokenIs(rwWHEN)) RaiseExpected(30468, "WHEN");
    GetNextToken();
    TParsedNode when = ParseValueExpression();
    if (!when) RaiseWithTokenText(30469, CaseWhenExpressionExpected);
    node.AddWhenExpression(Keep(std::move(when)));
    ParseCaseResult(node, 30470, 30469);
  } while (TokenIs(rwWHEN));
  ParseCaseElseAndEnd(node, 30471, 30472);
  return result;
}

// Handles CASE WHEN a > 1 THEN 'x' END. There is no input, and each WHEN holds a full search
// condition with AND, OR and NOT, which leads back into the rules for conditions.
TParsedNode TQDBExpression::ParseSearchedCase() {
  CountRuleCall();
  std::unique_ptr<TQDBExprNodeCase> made = TQDBExprNodeCase::CreateSearchedCase();
  TQDBExprNodeCase& node = *made;
  TParsedNode result = Wrap(std::move(made));
  do {
    if (!TokenIs(rwWHEN)) RaiseExpected(30473, "WHEN");
    GetNextToken();
    TParsedNode condition = ParseSearchCondition();
    if (!condition) {
      RaiseWithTokenText(30474, "Search Condition for CASE function expected, but '%s' found at line %d, column %d");
    }
    node.AddWhenExpression(Keep(std::move(condition)));
    ParseCaseResult(node, 30475, 30476);
  } while (TokenIs(rwWHEN));
  ParseCaseElseAndEnd(node, 30477, 30478);
  return result;
}

// THEN and the result of one WHEN branch; both CASE forms share it and differ only in the error codes.
void TQDBExpression::ParseCaseResult(TQDBExprNodeCase& Node, std::int32_t ThenCode, std::int32_t ResultCode) {
  // The WHEN part has been added to the node before this call, so leaving without adding a result
  // would put the two lists out of step. Every failure here raises and abandons the whole CASE.
  if (!TokenIs(rwTHEN)) RaiseExpected(ThenCode, "THEN");
  GetNextToken();
  TParsedNode then = ParseValueExpression();
  if (!then) RaiseWithTokenText(ResultCode, CaseWhenExpressionExpected);
  Node.AddResultExpression(Keep(std::move(then)));
}

// The optional ELSE result and the closing END that both CASE forms end with.
void TQDBExpression::ParseCaseElseAndEnd(TQDBExprNodeCase& Node, std::int32_t ElseCode, std::int32_t EndCode) {
  // Without ELSE the node is left with no else result set.
  if (TokenIs(rwELSE)) {
    GetNextToken();
    TParsedNode otherwise = ParseValueExpression();
    if (!otherwise) {
      RaiseWithTokenText(ElseCode,
                         "'Else Result Expression' for CASE function expected, but '%s' found at line %d, column %d");
    }
    Node.SetElseResultExpression(Keep(std::move(otherwise)));
  }
  // END is required in both forms and is passed here, so the caller continues with the token after
  // the whole CASE.
  if (!TokenIs(rwEND)) RaiseExpected(EndCode, "END");
  GetNextToken();
}

// Takes a quoted string and nothing else, so a field or a parameter raises 30480. The text becomes
// a constant node, the only child of the blob node.
TParsedNode TQDBExpression::ParseMimeToBin() {
  CountRuleCall();
  if (!TokenIs(rwMIMETOBIN)) return {};
  GetNextToken();
  ExpectAndPass(u"(", 30479);
  if (Token.TokenType != tktQuotedString) {
    throw EQDBException(30480, StringArgumentExpected,
                        {std::string("MimeToBin()"), TokenText(), Token.LineNum, Token.ColumnNum});
  }
  TQDBVariant text;
  // The text has to be copied out of the token here, before the GetNextToken below replaces it.
  text.SetAsAnsiString(TokenText());
  TParsedNode blob =
      Wrap(std::make_unique<TQDBExprNodeBlob>(doMIMETOBIN, Keep(MakeConstant(std::move(text))), true, false));
  GetNextToken();
  ExpectAndPass(u")", 30481);
  return blob;
}

}  // namespace qdb
