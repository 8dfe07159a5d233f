/*
 * Holds the text of operators for messages and two rewrites of comparisons: one for swapped
 * operands, one for logical negation. They are plain lookups without shared state.
 */
#include "engine/sql/nodes/QDBDataOperator.h"

namespace qdb {

std::string OperatorToText(TQDBDataOperator Operator) {
  switch (Operator) {
    case doEQ: return "=";
    case doNE: return "<>";
    case doGT: return ">";
    case doLT: return "<";
    case doGE: return ">=";
    case doLE: return "<=";
    case doNOT: return "NOT";
    case doAND: return "AND";
    case doOR: return "OR";
    case doLIKE: return "LIKE";
    case doNOTLIKE: return "NOT LIKE";
    case doISNULL: return "IS NULL";
    case doISNOTNULL: return "IS NOT NULL";
    case doADD: return "+";
    case doSUB: return "-";
    case doMUL: return "*";
    case doDIV: return "/";
    case doCONCAT: return "||";
    case doUPPER: return "UPPER";
    case doLOWER: return "LOWER";
    case doTRIM: return "TRIM";
    case doLTRIM: return "LTRIM";
    case doRTRIM: return "RTRIM";
    case doSUM: return "SUM";
    case doAVG: return "AVG";
    case doMIN: return "MIN";
    case doMAX: return "MAX";
    case doCOUNT: return "COUNT";
    case doCOUNTALL: return "COUNT(*)";
    // Operators such as doIN, doBETWEEN and doCAST also end here.
    default: return "unknown";
  }
}

// 5 > a becomes a < 5. Equality and inequality are symmetric and stay as they are; applying the
// mapping twice gives back the first comparison.
TQDBDataOperator MirrorComparisonOperator(TQDBDataOperator Operator) {
  switch (Operator) {
    case doEQ:
    case doNE: return Operator;
    case doGT: return doLT;
    case doLT: return doGT;
    case doGE: return doLE;
    case doLE: return doGE;
    default: return doUNDEFINED;
  }
}

// Not to be confused with mirroring: for 5 and 5, > is false and its negation <= is true, while
// the mirrored < is false too.
TQDBDataOperator NegateComparisonOperator(TQDBDataOperator Operator) {
  switch (Operator) {
    case doEQ: return doNE;
    case doNE: return doEQ;
    case doGT: return doLE;
    case doLT: return doGE;
    case doGE: return doLT;
    case doLE: return doGT;
    default: return doUNDEFINED;
  }
}

}  // namespace qdb
