/*
 * Turns the tokens of a table definition into column and index records, and these records into the
 * definitions of a table component. ParseColumnDefinitions drives the reading: it hands each item
 * to a method for a column type, a column option or an index clause, and these fill FSQLFieldDefs
 * and FIndexes. CreateTableComponent and ApplyIndexClauses later use the two lists, so parsing has
 * to be complete before them. The parsing methods share one current token, and callers rely on
 * whether a method leaves its own last token current or the one after it.
 */
#include "engine/sql/statements/QDBDDLTableManipulation.h"

#include <charconv>

#include "engine/foundation/compression/QDBCompression.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/expressions/QDBSQLTypeName.h"
#include "engine/sql/lexer/AsciiText.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "platform/text/CodePage.h"

namespace qdb {

namespace {

// What may follow an option that ends on its own last token: a word that can begin another option,
// a comma or the closing ")". A number, for instance, raises 30229.
constexpr TTokenTypes kOptionFollowers{tktString,       tktQuotedString,     tktBracketedString,
                                       tktReservedWord, tktRightParenthesis, tktComma};
constexpr std::string_view kFieldNameExpected = "Field name expected, but '%s' found at line %d, column %d";

bool IsSizedType(TQDBAdvancedFieldType Type) {
  return Type == aftChar || Type == aftString || Type == aftWideChar || Type == aftWideString || Type == aftBytes ||
         Type == aftVarBytes;
}

// The range test holds only while the enumeration keeps the autoinc types together, with
// aftAutoInc first and aftAutoIncCardinal last.
bool IsAutoincType(TQDBAdvancedFieldType Type) { return Type >= aftAutoInc && Type <= aftAutoIncCardinal; }

// The autoinc type AUTOINC(Name) stands for; aftUnknown for a name of no integer type.
TQDBAdvancedFieldType AutoincWidth(TQDBAdvancedFieldType Named) {
  switch (Named) {
    case aftShortint: return aftAutoIncShortint;
    case aftSmallint: return aftAutoIncSmallint;
    case aftInteger: return aftAutoInc;
    case aftLargeint: return aftAutoIncLargeint;
    case aftByte: return aftAutoIncByte;
    case aftWord: return aftAutoIncWord;
    case aftCardinal: return aftAutoIncCardinal;
    default: return IsAutoincType(Named) ? Named : aftUnknown;
  }
}

// A default keyword: the date and time functions a column default may name.
bool IsDefaultKeyword(const std::string& Text) {
  const std::string upper = AsciiUpperCase(Text);
  return upper == "NOW" || upper == "CURRENT_TIMESTAMP" || upper == "CURRENT_TIME" || upper == "CURRENT_DATE" ||
         upper == "SYSDATE";
}

// Text between double quotes, inner double quotes doubled, so that the default reads
// back as the same text.
std::u16string DoubleQuoted(const std::u16string& Text) {
  std::u16string quoted = u"\"";
  for (char16_t c : Text) {
    // The text a"b comes out as "a""b".
    if (c == u'"') quoted += c;
    quoted += c;
  }
  return quoted + u"\"";
}

}  // namespace

void TQDBDDLTableManipulation::Parse() {
  TToken next;
  if (LLex.LookNextToken(next)) {
    Token = next;
    RaiseWithTokenText(30246, "Unexpected token '%s' found at line %d, column %d");
  }
}

void TQDBDDLTableManipulation::ParseTableReference() {
  ParseTableName(FTable);
  IntoMemory = FTable.InMemory;
}

// The "(" must be current on entry. The methods for an item leave the token after it current, so
// the top of the loop sees either the ")" that ends the list or the separator, which the next read
// passes.
void TQDBDDLTableManipulation::ParseColumnDefinitions() {
  if (!GetCurrentToken() || Token.TokenType != tktLeftParenthesis) RaiseExpected(30226, "(");
  for (;;) {
    // A command that ends before the closing ")" is no complete definition.
    if (!GetCurrentToken()) RaiseAtToken(30161, "Unexpected end of SQL command found at line %d, column %d");
    if (Token.TokenType == tktRightParenthesis) return;
    ExpectNextToken(kDefinitionNameTokens, 30227, kFieldNameExpected);
    if (IsReservedWord(Token, rwPRIMARY)) {
      ParsePrimaryKeyClause();
      continue;
    }
    if (IsReservedWord(Token, rwUNIQUE) || IsReservedWord(Token, rwINDEX)) {
      ParseIndexClause();
      continue;
    }
    TSQLFieldDef& field = FSQLFieldDefs.emplace_back();
    if (IsReservedWord(Token, rwIF)) {
      ExpectNextToken({}, 0, {});
      if (!IsReservedWord(Token, rwNOT)) RaiseExpected(30488, "NOT");
      ExpectNextToken({}, 0, {});
      if (!IsReservedWord(Token, rwEXISTS)) RaiseExpected(30489, "EXISTS");
      ExpectNextToken({}, 0, {});
      field.CreateIfNotExists = true;
    }
    field.FieldName = TokenText();
    ExpectNextToken({tktString, tktBracketedString, tktReservedWord}, 30228,
                    "Field type expected, but '%s' found at line %d, column %d");
    ParseFieldType(field);
    while (GetCurrentToken() && Token.TokenType != tktRightParenthesis && Token.TokenType != tktComma) {
      // True means the option's last token is still current, so one more token is read and
      // checked. False means the option has already moved on, and reading again here would skip
      // the next option or the comma.
      if (ParseColumnOption(field))
        ExpectNextToken(kOptionFollowers, 30229, "')' or ',' symbol expected, but '%s' found at line %d, column %d");
    }
  }
}

void TQDBDDLTableManipulation::ParseFieldType(TSQLFieldDef& Field) {
  const TQDBAdvancedFieldType type = SQLNameToAdvancedFieldType(TokenText());
  if (type == aftUnknown) RaiseWithTokenText(30232, "Unknown field type '%s' at line %d, column %d");
  Field.FieldType = type;
  if (IsSizedType(type)) {
    ExpectNextToken({tktLeftParenthesis}, 30233, "'(' symbol expected, but '%s' found at line %d, column %d");
    ExpectNextToken({tktInt}, 30235, "Decimal constant expected, but '%s' found at line %d, column %d");
    std::int32_t length = 0;
    const std::string text = TokenText();
    // A length beyond 2147483647, such as 3000000000, overflows the conversion and is refused with
    // the same code as a word in its place.
    if (std::from_chars(text.data(), text.data() + text.size(), length).ec != std::errc())
      RaiseWithTokenText(30235, "Decimal constant expected, but '%s' found at line %d, column %d");
    Field.Length = length;
    ExpectNextToken({tktRightParenthesis}, 30236, "')' or ',' symbol expected, but '%s' found at line %d, column %d");
  }
  // The type name or, after a length or options, their ")" is current at the end of this step, so
  // the single read below moves on correctly in each case.
  if (IsAutoincType(type)) ParseAutoincOptions(Field);
  GetNextToken();
}

void TQDBDDLTableManipulation::ParseAutoincOptions(TSQLFieldDef& Field) {
  TToken next;
  // Looks ahead without moving, because the parentheses are optional and the type name must stay
  // current when there are none.
  if (!LLex.LookNextToken(next) || next.TokenType != tktLeftParenthesis) return;
  GetNextToken();
  for (;;) {
    if (!GetNextToken()) RaiseAtToken(30290, "Unexpected end of SQL command found at line %d, column %d");
    if (Token.TokenType == tktRightParenthesis) return;
    if (Token.TokenType == tktComma) continue;
    if (IsReservedWord(Token, rwINCREMENT)) {
      Field.AutoincIncrement = ReadIntegerOption();
    } else if (IsReservedWord(Token, rwMAXVALUE)) {
      Field.AutoincMaxValue = ReadIntegerOption();
    } else if (IsReservedWord(Token, rwMINVALUE)) {
      Field.AutoincMinValue = ReadIntegerOption();
    } else if (IsReservedWord(Token, rwINITIALVALUE) || IsReservedWord(Token, rwSTARTVALUE)) {
      Field.AutoincLastValue = ReadIntegerOption();
    } else if (IsReservedWord(Token, rwCYCLED) || IsReservedWord(Token, rwNOCYCLED)) {
      Field.AutoincCycled = IsReservedWord(Token, rwCYCLED);
    } else if (IsReservedWord(Token, rwNOMAXVALUE)) {
      Field.AutoincMaxValue = INT64_MAX;
    } else if (IsReservedWord(Token, rwNOMINVALUE)) {
      Field.AutoincMinValue = 0;
    } else if (Field.FieldType == aftAutoInc) {
      // Any other word must name the integer type of the counter, and only while the type is still
      // the plain aftAutoInc: a name for aftSmallint changes it to aftAutoIncSmallint, and a
      // further name then raises 30294. LASTVALUE is turned into aftUnknown so that it is refused
      // with 30295.
      const TQDBAdvancedFieldType width =
          IsReservedWord(Token, rwLASTVALUE) ? aftUnknown : AutoincWidth(SQLNameToAdvancedFieldType(TokenText()));
      if (width == aftUnknown)
        RaiseWithTokenText(30295, "Unsupported Autoinc DataType (%s) found at line %d, column %d");
      Field.FieldType = width;
    } else {
      RaiseWithTokenText(30294, "Unexpected token '%s' found at line %d, column %d");
    }
  }
}

// The number itself stays current, so the callers go on by reading the next token. A value outside
// the 64-bit range raises 30291, a token that is no integer 30292.
std::int64_t TQDBDDLTableManipulation::ReadIntegerOption() {
  ExpectNextToken({tktInt}, 30292, "Integer expected, but '%s' found at line %d, column %d");
  std::int64_t value = 0;
  const std::string text = TokenText();
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
    RaiseWithTokenText(30291, "Integer expected, but '%s' found at line %d, column %d");
  return value;
}

bool TQDBDDLTableManipulation::ParseColumnOption(TSQLFieldDef& Field) {
  if (IsReservedWord(Token, rwNOT) || IsReservedWord(Token, rwNULL)) {
    ParseNullability(Field);
  } else if (IsReservedWord(Token, rwBLOBBLOCKSIZE)) {
    Field.BlobBlockSize = static_cast<std::int32_t>(ReadIntegerOption());
  } else if (IsReservedWord(Token, rwBLOBCOMPRESSIONMODE)) {
    Field.BlobCompressionMode = static_cast<std::uint8_t>(ReadIntegerOption());
  } else if (IsReservedWord(Token, rwBLOBCOMPRESSIONALGORITHM)) {
    ExpectNextToken({}, 0, {});
    Field.BlobCompressionAlgorithm = static_cast<TCompressionAlgorithm>(CompressionAlgorithmByName(TokenText()));
  } else if (IsReservedWord(Token, rwDEFAULT)) {
    return ParseDefaultValue(Field);
  } else if (IsReservedWord(Token, rwMINVALUE) || IsReservedWord(Token, rwNOMINVALUE)) {
    ParseBound(Field.newMinValue, Field.MinValue);
    return false;
  } else if (IsReservedWord(Token, rwMAXVALUE) || IsReservedWord(Token, rwNOMAXVALUE)) {
    ParseBound(Field.newMaxValue, Field.MaxValue);
    return false;
  } else if (IsReservedWord(Token, rwPRIMARY)) {
    ParsePrimaryKeyColumn(Field);
    return false;
  } else if (IsReservedWord(Token, rwUNIQUE)) {
    ParseUniqueColumn(Field);
    return false;
  }
  return true;
}

// NOT followed by a reserved word other than NULL raises 2011, by another kind of token 30237. On
// return NULL is current, and the last of several clauses decides.
void TQDBDDLTableManipulation::ParseNullability(TSQLFieldDef& Field) {
  if (IsReservedWord(Token, rwNOT)) {
    ExpectNextToken({}, 0, {});
    if (Token.TokenType != tktReservedWord)
      RaiseWithTokenText(30237, "'NULL' expected (for NOT NULL), but '%s' found at line %d, column %d");
    if (!IsReservedWord(Token, rwNULL))
      RaiseWithTokenText(2011, "'NULL' expected (for NOT NULL), but '%s' found at line %d, column %d");
    Field.Required = true;
  } else {
    Field.Required = false;
  }
}

// A date or time keyword is kept as a bare name, a quoted text is kept in double quotes, and
// anything else is evaluated during parsing and only its value kept: DEFAULT 2 + 3 stores 5.
bool TQDBDDLTableManipulation::ParseDefaultValue(TSQLFieldDef& Field) {
  ExpectNextToken({}, 0, {});
  // Read before the flag is set on the next line; taken later it would make the first expression
  // default look like a second one and raise 30299.
  const bool hadDefault = Field.newDefaultValue;
  Field.newDefaultValue = true;
  const std::string text = TokenText();
  if (IsDefaultKeyword(text) && Token.TokenType != tktBracketedString) {
    Field.DefaultValue.SetAsAnsiString(text);
    return true;
  }
  if (Token.TokenType == tktQuotedString) {
    Field.DefaultValue.SetAsWideString(DoubleQuoted(Token.Text));
    return true;
  }
  // Kept because the expression reader moves the lexer on; an error is to name the token where the
  // default began.
  const TToken start = Token;
  TQDBExpression expression;
  TQDBVariant value;
  try {
    expression.ParseForValueExpression(nullptr, &LLex);
    if (expression.IsEmpty()) throw EQDBException(30297, "empty");
    value.Assign(*expression.GetValue(true), true);
  } catch (const EQDBException&) {
    Token = start;
    RaiseWithTokenText(30297, "Error parsing parameter '%s' at line %d, column %d");
  }
  if (hadDefault) throw EQDBException(30299, "default value for column '%s' declared twice", {Field.FieldName});
  if (value.IsNull())
    Field.DefaultValue.Clear();
  else if (value.IsNumericDataType())
    // Kept as the number: its text would carry the process's decimal separator, which
    // the cast to the column's type does not read back.
    Field.DefaultValue.Assign(value, true);
  else
    Field.DefaultValue.SetAsWideString(value.AsWideString());
  // The expression was read straight from the lexer, so Token is out of date until it is loaded
  // again. It is then the token after the default, hence false.
  GetCurrentToken();
  return false;
}

void TQDBDDLTableManipulation::ParseBound(bool& Given, TQDBVariant& Value) {
  Given = true;
  if (IsReservedWord(Token, rwNOMINVALUE) || IsReservedWord(Token, rwNOMAXVALUE)) {
    // NOMINVALUE and NOMAXVALUE leave Given true with a cleared value, which differs from a column
    // that names no bound, where Given is not touched.
    Value.Clear();
    GetNextToken();
    return;
  }
  ExpectNextToken({}, 0, {});
  // The bound is kept as text: the table component casts it to the column's type.
  std::string text;
  if (Token.TokenType == tktString && (Token.Text == u"-" || Token.Text == u"+")) {
    text = TokenText();
    ExpectNextToken({}, 0, {});
  }
  // A sign must be followed by a number: - 5 gives the text -5, while a sign before a quoted value
  // is refused. A quoted value is accepted only on its own.
  const bool number = Token.TokenType == tktInt || Token.TokenType == tktFloat;
  if (!number && !(text.empty() && Token.TokenType == tktQuotedString))
    RaiseWithTokenText(OwnErrorCode::BoundNotConstant, "Constant expected, but '%s' found at line %d, column %d");
  Value.SetAsAnsiString(text + TokenText());
  GetNextToken();
}

void TQDBDDLTableManipulation::ParsePrimaryKeyColumn(const TSQLFieldDef& Field) {
  if (GetNextToken() && IsReservedWord(Token, rwKEY)) GetNextToken();
  // The empty name is filled in by ApplyIndexClauses. The index has this one column, with neither
  // the descending nor the case-insensitive mark, and joins the indexes already read.
  FIndexes.push_back({"", false, true, {{Field.FieldName, false, false}}});
}

void TQDBDDLTableManipulation::ParseUniqueColumn(const TSQLFieldDef& Field) {
  GetNextToken();
  FIndexes.push_back({"", true, false, {{Field.FieldName, false, false}}});
}

void TQDBDDLTableManipulation::ParsePrimaryKeyClause() {
  TQDBSQLIndex index{"", false, true, {}};
  if (GetNextToken() && IsReservedWord(Token, rwKEY)) GetNextToken();
  if (Token.TokenType != tktLeftParenthesis) {
    index.IndexName = TokenText();
    GetNextToken();
  }
  ParseIndexColumns(index);
  FIndexes.push_back(std::move(index));
}

void TQDBDDLTableManipulation::ParseIndexClause() {
  TQDBSQLIndex index;
  if (IsReservedWord(Token, rwUNIQUE)) {
    index.Unique = true;
    ExpectNextToken({tktReservedWord}, 30267, "'INDEX' keyword expected, but '%s' found at line %d, column %d");
  }
  if (!IsReservedWord(Token, rwINDEX))
    RaiseWithTokenText(30268, "'INDEX' keyword expected, but '%s' found at line %d, column %d");
  GetNextToken();
  if (kDefinitionNameTokens.Contains(Token.TokenType)) {
    index.IndexName = TokenText();
    GetNextToken();
  } else if (Token.TokenType != tktLeftParenthesis) {
    RaiseWithTokenText(30269, "index name expected, but '%s' found at line %d, column %d");
  }
  ParseIndexColumns(index);
  FIndexes.push_back(std::move(index));
}

// Reads from the "(" and moves past the ")", unlike ParseColumnDefinitions, which leaves its ")"
// current. A column name is demanded right after the "(".
void TQDBDDLTableManipulation::ParseIndexColumns(TQDBSQLIndex& Index) {
  if (Token.TokenType != tktLeftParenthesis)
    RaiseWithTokenText(30273, "'(' symbol expected, but '%s' found at line %d, column %d");
  for (;;) {
    ExpectNextToken(kDefinitionNameTokens, 30274, kFieldNameExpected);
    ParseIndexColumn(Index);
    if (Token.TokenType == tktRightParenthesis) {
      GetNextToken();
      return;
    }
  }
}

void TQDBDDLTableManipulation::ParseIndexColumn(TQDBSQLIndex& Index) {
  TQDBSQLIndexField& column = Index.IndexFields.emplace_back();
  column.FieldName = TokenText();
  // Direction and case words may follow in any order; the first other token ends the column and
  // stays current for ParseIndexColumns to judge.
  while (GetNextToken()) {
    if (IsReservedWord(Token, rwASC) || IsReservedWord(Token, rwDESC))
      column.desc = IsReservedWord(Token, rwDESC);
    else if (IsReservedWord(Token, rwCASE) || IsReservedWord(Token, rwNOCASE))
      column.nocase = IsReservedWord(Token, rwNOCASE);
    else
      return;
  }
}

TQDBSQLTableObjects TQDBDDLTableManipulation::CreateTableComponent(bool WithColumnDefinitions) {
  TQDBSQLTableObjects objects =
      CreateTableObjects(LQuery, FTable.DatabaseName, FTable.TableName, FTable.Password, IntoMemory);
  if (WithColumnDefinitions) {
    TQDBAdvFieldDefs& defs = objects.Table->AdvFieldDefs();
    defs.Clear();
    for (const TSQLFieldDef& field : FSQLFieldDefs) CopySQLFieldDef(field, defs.AddFieldDef());
  }
  return objects;
}

void TQDBDDLTableManipulation::ApplyIndexClauses(TQDBTable& Table) const {
  Table.IndexDefs().Clear();
  for (const TQDBSQLIndex& index : FIndexes) {
    std::string name = index.IndexName;
    std::string fields, desc, caseIns;
    const auto append = [](std::string& List, const std::string& Name) { List += (List.empty() ? "" : ",") + Name; };
    // An unnamed index is named after its kind and columns: PRIMARY KEY (a, b) becomes C_PK$a$b, a
    // UNIQUE column c becomes C_Unique$c and INDEX (a) becomes i$a.
    if (name.empty()) name = index.Primary ? "C_PK" : index.Unique ? "C_Unique" : "i";
    for (const TQDBSQLIndexField& column : index.IndexFields) {
      if (index.IndexName.empty()) name += "$" + column.FieldName;
      append(fields, column.FieldName);
      if (column.desc) append(desc, column.FieldName);
      if (column.nocase) append(caseIns, column.FieldName);
    }
    const plat::TIndexOptions options = index.Primary  ? plat::TIndexOptions(plat::ixPrimary)
                                        : index.Unique ? plat::TIndexOptions(plat::ixUnique)
                                                       : plat::TIndexOptions(0);
    // Each index goes into both lists of the component, the one for its index definitions and the
    // one for a restructure. For INDEX i (a DESC, b NOCASE) the arguments are the fields "a,b",
    // the descending "a" and the case-insensitive "b".
    for (TQDBAdvIndexDefs* defs : {&Table.AdvIndexDefs(), &Table.RestructureIndexDefs()})
      defs->Add(name, fields, options, false, desc, caseIns);
  }
}

}  // namespace qdb
