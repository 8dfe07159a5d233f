#pragma once
// The operators and built-in functions of expressions, and the quantifiers of
// comparisons with a subquery. One byte each; the ordinals are fixed.

#include <cstdint>
#include <string>

namespace qdb {

enum TQDBDataOperator : std::uint8_t {
  doUNDEFINED,
  doEQ,
  doNE,
  doGT,
  doLT,
  doGE,
  doLE,
  doNOT,
  doAND,
  doOR,
  doIN,
  doNOTIN,
  doEXISTS,
  doBETWEEN,
  doNOTBETWEEN,
  doLIKE,
  doNOTLIKE,
  doISNULL,
  doISNOTNULL,
  doTRUE,
  doFALSE,
  doADD,
  doSUB,
  doMUL,
  doDIV,
  doCONCAT,
  doUPPER,
  doLOWER,
  doTRIM,
  doLTRIM,
  doRTRIM,
  doLENGTH,
  doPOS,
  doSUBSTRING,
  doSUM,
  doAVG,
  doMIN,
  doMAX,
  doCOUNT,
  doCOUNTALL,
  doSYSDATE,
  doCURRENT_DATE,
  doCURRENT_TIME,
  doTODATE,
  doTOSTRING,
  doEXTRACT,
  doCAST,
  doLASTAUTOINC,
  doMIMETOBIN,
  doROWNUM,
  doABS,
  doACOS,
  doASIN,
  doATAN,
  doCEIL,
  doCOS,
  doEXP,
  doFLOOR,
  doLOG,
  doPOWER,
  doRAND,
  doROUND,
  doSIGN,
  doSIN,
  doSQR,
  doSQRT,
};

constexpr int DataOperatorCount = 66;

enum TQDBQuantifier : std::uint8_t { qUNDEFINED, qALL, qANY };

// The operator's text in messages: "=", "NOT LIKE", "COUNT(*)", "||", ...; "unknown"
// for the functions that have no text of their own.
std::string OperatorToText(TQDBDataOperator Operator);

// The comparison that keeps the meaning when the operands change sides (> and <, >=
// and <= exchanged); doUNDEFINED for an operator that is no comparison.
TQDBDataOperator MirrorComparisonOperator(TQDBDataOperator Operator);
// The comparison that holds exactly when this one does not (= and <>, > and <=, < and
// >=); doUNDEFINED for an operator that is no comparison.
TQDBDataOperator NegateComparisonOperator(TQDBDataOperator Operator);

}  // namespace qdb
