/*
 * Turns a word of SQL text into its position in a fixed table of upper-case texts, or -1 when the
 * table has no such word. GetReservedWordIndex folds the word into a small stack buffer and looks
 * it up in a hash map, which WordIndexes builds from ReservedWordTexts on first use. The position
 * found doubles as the TReservedWord ordinal, so the table and the enum must keep the same order.
 */
#include "engine/components/sqlwords/ReservedWord.h"

#include <unordered_map>

#include "engine/components/sqlwords/AsciiText.h"

namespace qdb {

// Edit this together with TReservedWord. A surplus text does not compile, but a lacking one leaves
// a null pointer at the end, and a forgotten comma joins two neighbouring texts and shifts those
// after them.
const char* const ReservedWordTexts[ReservedWordCount] = {
    "ABSOLUTE", "ACTION", "ADD", "ALL", "ALLOCATE", "ALTER", "AND", "ANY", "ARE", "AS", "ASC",
    "ASSERTION", "AT", "AUTHORIZATION", "AVG", "BEGIN", "BETWEEN", "BIT", "BIT_LENGTH", "BOTH",
    "BY", "CASCADE", "CASCADED", "CASE", "CAST", "CATALOG", "CHAR", "CHARACTER", "CHAR_LENGTH",
    "CHARACTER_LENGTH", "CHECK", "CLOSE", "COALESCE", "COLLATE", "COLLATION", "COLUMN", "COMMIT",
    "CONNECT", "CONNECTION", "CONSTRAINT", "CONSTRAINTS", "CONTINUE", "CONVERT", "CORRESPONDING",
    "COUNT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
    "CURRENT_USER", "CURSOR", "DATE", "DAY", "DEALLOCATE", "DEC", "DECIMAL", "DECLARE", "DEFAULT",
    "DEFERRABLE", "DEFERRED", "DELETE", "DESC", "DESCRIBE", "DESCRIPTOR", "DIAGNOSTICS",
    "DISCONNECT", "DISTINCT", "DOMAIN", "DOUBLE", "DROP", "ELSE", "END", "END-EXEC", "ESCAPE",
    "EXCEPT", "EXCEPTION", "EXEC", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FETCH",
    "FIRST", "FLOAT", "FOR", "FOREIGN", "FOUND", "FROM", "FULL", "GET", "GLOBAL", "GO", "GOTO",
    "GRANT", "GROUP", "HAVING", "HOUR", "IDENTITY", "IMMEDIATE", "IN", "INDICATOR", "INITIALLY",
    "INNER", "INPUT", "INSENSITIVE", "INSERT", "INT", "INTEGER", "INTERSECT", "INTERVAL", "INTO",
    "IS", "ISOLATION", "JOIN", "KEY", "LANGUAGE", "LAST", "LEADING", "LEFT", "LEVEL", "LIKE",
    "LOCAL", "LOWER", "MATCH", "MAX", "MEMORY", "MIN", "MINUS", "MINUTE", "MODULE", "MONTH",
    "NAMES", "NATIONAL", "NATURAL", "NCHAR", "NEXT", "NO", "NOT", "NULL", "NULLIF", "NUMERIC",
    "OCTET_LENGTH", "OF", "ON", "ONLY", "OPEN", "OPTION", "OR", "ORDER", "OUTER", "OUTPUT",
    "OVERLAPS", "PAD", "PARTIAL", "POSITION", "PRECISION", "PREPARE", "PRESERVE", "PRIMARY",
    "PRIOR", "PRIVILEGES", "PROCEDURE", "PUBLIC", "READ", "REAL", "REFERENCES", "RELATIVE",
    "RESTRICT", "REVOKE", "RIGHT", "ROLLBACK", "ROWS", "SCHEMA", "SCROLL", "SECOND", "SECTION",
    "SELECT", "SESSION", "SESSION_USER", "SET", "SIZE", "SMALLINT", "SOME", "SPACE", "SQL",
    "SQLCODE", "SQLERROR", "SQLSTATE", "SUBSTRING", "SUM", "SYSTEM_USER", "TABLE", "TEMPORARY",
    "THEN", "TIME", "TIMESTAMP", "TIMEZONE_HOUR", "TIMEZONE_MINUTE", "TO", "TOP", "TRAILING",
    "TRANSACTION", "TRANSLATE", "TRANSLATION", "TRIM", "TRUE", "UNION", "UNIQUE", "UNKNOWN",
    "UPDATE", "UPPER", "USAGE", "USER", "USING", "VALUE", "VALUES", "VARCHAR", "VARYING", "VIEW",
    "WHEN", "WHENEVER", "WHERE", "WITH", "WORK", "WRITE", "YEAR", "ZONE", "PASSWORD",
    "BLOBBLOCKSIZE", "BLOBCOMPRESSIONMODE", "BLOBCOMPRESSIONALGORITHM", "LASTAUTOINC", "MODIFY",
    "NEW", "INDEX", "NOCASE", "LTRIM", "RTRIM", "POS", "LENGTH", "SYSDATE", "NOW", "TODATE",
    "TOSTRING", "AUTOINDEXES", "NOAUTOINDEXES", "INCREMENT", "LASTVALUE", "MAXVALUE", "MINVALUE",
    "CYCLED", "NOMAXVALUE", "NOMINVALUE", "NOCYCLED", "INITIALVALUE", "STARTVALUE", "RENAME",
    "START", "FLUSH", "AUTOINC", "MIMETOBIN", "ROWNUM", "IF", "TRUNCATE", "ABS", "ACOS", "ASIN",
    "ATAN", "CEIL", "COS", "EXP", "FLOOR", "LOG", "POWER", "RAND", "ROUND", "SIGN", "SIN", "SQR",
    "SQRT", "HALFEVEN", "HALFPOS", "HALFNEG", "HALFDOWN", "HALFUP", "RNDNEG", "RNDPOS", "RNDDOWN",
    "RNDUP",
};

namespace {

// Sizes the stack buffer of GetReservedWordIndex and rejects longer input, so a longer word added
// to the table could not be found until this is raised.
constexpr std::size_t kLongestWord = 24;  // BLOBCOMPRESSIONALGORITHM

// Every plain word of a script is looked up, so the texts are hashed; they are unique,
// so the one found is the first equal one.
const std::unordered_map<std::string_view, int>& WordIndexes() {
  // Built once, by the first call; C++ makes other threads wait until it is complete. The keys are
  // views of the string literals, which live as long as the program, so no text is copied.
  static const std::unordered_map<std::string_view, int> indexes = [] {
    std::unordered_map<std::string_view, int> map;
    // Room for twice the words means no rehash while filling and few words to a bucket.
    map.reserve(2 * ReservedWordCount);
    for (int i = 0; i < ReservedWordCount; ++i) map.emplace(ReservedWordTexts[i], i);
    return map;
  }();
  return indexes;
}

}  // namespace

int GetReservedWordIndex(std::u16string_view Word) {
  // The length must be checked before the loop, which writes one byte per character into the fixed
  // buffer.
  if (Word.empty() || Word.size() > kLongestWord) return -1;
  char upper[kLongestWord];
  for (std::size_t i = 0; i < Word.size(); ++i) {
    char16_t c = Word[i];
    // Every word of the table is ASCII: a word with any other character is none.
    if (c > 0x7F) return -1;
    // The cast is lossless only after the ASCII check: without it U+0141 would be cut to 0x41,
    // "A", and could match a word.
    upper[i] = static_cast<char>(AsciiUpper(c));
  }
  const auto& indexes = WordIndexes();
  // The buffer has no terminator, so the view takes its length from Word.
  const auto found = indexes.find(std::string_view(upper, Word.size()));
  // For example "add" is folded to "ADD" and gives 2, the value of rwADD.
  return found != indexes.end() ? found->second : -1;
}

}  // namespace qdb
