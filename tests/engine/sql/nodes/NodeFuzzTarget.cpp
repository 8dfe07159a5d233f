// The expression nodes' fuzz target, in the form libFuzzer calls. The bytes choose a
// tree (depth up to 6) of constants, arithmetic, string, date, cast, case, MIMETOBIN,
// comparison, Boolean and ROWNUM nodes, each with the number of children its operator
// takes, over values of every storage type: nulls, each integer type's ends, ±0, huge
// and tiny reals, the first and last calendar day, long and wide texts, positions and
// digit counts at the 32-bit ends. The tree's type and size are asked, then it is
// evaluated twice. Only engine and platform errors may come out; a tree without RAND,
// ROWNUM or the clock gives the same value twice; anything else stops the run.
//
// Built with -DQDB_LIBFUZZER_ENTRY (the clang build's sql_nodes_fuzzer) it is the
// libFuzzer entry itself; the test program calls FuzzNodeTrees.

#include "tests/engine/sql/nodes/NodeFuzzTarget.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/sql/lexer/ReservedWord.h"
#include "engine/sql/nodes/QDBExprNodeArithmetic.h"
#include "engine/sql/nodes/QDBExprNodeBlob.h"
#include "engine/sql/nodes/QDBExprNodeBoolean.h"
#include "engine/sql/nodes/QDBExprNodeCase.h"
#include "engine/sql/nodes/QDBExprNodeCast.h"
#include "engine/sql/nodes/QDBExprNodeComparison.h"
#include "engine/sql/nodes/QDBExprNodeConst.h"
#include "engine/sql/nodes/QDBExprNodeDateFunction.h"
#include "engine/sql/nodes/QDBExprNodeStringFunction.h"
#include "engine/sql/nodes/QDBExprNodeSystem.h"
#include "platform/rtl/Exception.h"

namespace qdb::test {

namespace {

using NodePtr = TQDBExprNode::TNodePtr;

// Turns a byte string into one expression tree and runs it. TTreeBuilder draws its decisions from
// a single TChoices stream: Node picks a kind, the method for that kind picks operator and child
// count, and Node_ builds the children one level deeper until constants end each branch. The root
// has depth 0, so at most six operators stand above a constant at depth 6. FuzzNodeTrees then asks
// and evaluates the tree in guarded steps, and Check aborts if a repeatable tree changes its
// value.
constexpr int kMaxDepth = 6;

// The input read as a stream of choices; past its end every choice is 0.
class TChoices {
public:
  TChoices(const std::uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}

  std::uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  // Uses a single byte, so a Bound above 256 would leave its upper choices out of reach; a Bound
  // of 0 consumes nothing. Byte 13 with Bound 10 gives 3.
  std::size_t Below(std::size_t Bound) { return Bound == 0 ? 0 : Byte() % Bound; }
  bool Flag() { return Byte() & 1; }
  template <class T>
  T Raw() {
    T value{};
    std::uint8_t bytes[sizeof(T)];
    for (std::uint8_t& b : bytes) b = Byte();
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }
  template <class T, std::size_t N>
  T Pick(const T (&Options)[N]) {
    return Options[Below(N)];
  }

private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
};

class TTreeBuilder {
public:
  explicit TTreeBuilder(TChoices& Choices) : In(Choices) {}

  // Two of the ten choices, and the depth limit, end a branch with a constant. Once the input has
  // run out each choice is 0, so a child still to be built becomes a null constant and the tree
  // ends quickly.
  NodePtr Node(int Depth) {
    if (Depth >= kMaxDepth) return Constant();
    switch (In.Below(10)) {
      case 0:
      case 1: return Constant();
      case 2: return Arithmetic(Depth);
      case 3: return StringFunction(Depth);
      case 4: return DateFunction(Depth);
      case 5: return Cast(Depth);
      case 6: return Case(Depth);
      case 7: return Make<TQDBExprNodeBlob>(In.Below(8) != 0 ? doMIMETOBIN : doUPPER, Depth, 1);
      case 8: return Comparison(Depth);
      default: return Boolean(Depth);
    }
  }

  // Cleared while nodes are built and not set again, so it can be relied on only once the tree is
  // complete. A new node kind whose value may change between evaluations must clear it, or the
  // comparison in FuzzNodeTrees aborts.
  bool Repeatable = true;  // no RAND, ROWNUM or clock in the tree

private:
  // A node of kind Node with Count (1 to 3) children, made by the base constructor forms.
  template <class Node>
  NodePtr Make(TQDBDataOperator Op, int Depth, std::size_t Count) {
    const bool ci = In.Flag(), pk = In.Flag();
    switch (Count) {
      case 1: return std::make_unique<Node>(Op, Node_(Depth), ci, pk);
      case 2: return std::make_unique<Node>(Op, Node_(Depth), Node_(Depth), ci, pk);
      default: return std::make_unique<Node>(Op, Node_(Depth), Node_(Depth), Node_(Depth), ci, pk);
    }
  }
  NodePtr Node_(int Depth) { return Node(Depth + 1); }

  // One child is the default, which makes doSUB a negation: a - b is doADD over a and a negated b.
  NodePtr Arithmetic(int Depth) {
    static const TQDBDataOperator ops[] = {doADD,  doSUB,  doMUL,   doDIV,   doABS,   doACOS, doASIN, doATAN,
                                           doCEIL, doCOS,  doEXP,   doFLOOR, doLOG,   doPOWER, doRAND, doROUND,
                                           doSIGN, doSIN,  doSQR,   doSQRT,  doCONCAT};
    const TQDBDataOperator op = In.Pick(ops);
    std::size_t count = 1;
    if (op == doADD || op == doMUL) count = 2 + In.Below(2);
    if (op == doDIV || op == doPOWER) count = 2;
    if (op == doRAND) Repeatable = false;
    if (op == doROUND) {
      count = 1 + In.Below(3);
      // The third argument of this form is a rounding word and not an expression, so it bypasses
      // Make, whose third child could be any node.
      if (count == 3) {
        auto round = std::make_unique<TQDBExprNodeArithmetic>(doROUND, Node_(Depth), Node_(Depth), RoundingWord(),
                                                              true, false);
        return round;
      }
    }
    return Make<TQDBExprNodeArithmetic>(op, Depth, count);
  }

  // An odd byte picks one of nine consecutive numbers starting at rwHALFEVEN; an even one gives
  // any number from 0 to 65535, so the node also meets numbers far from that group.
  NodePtr RoundingWord() {
    auto node = std::make_unique<TQDBExprNodeConst>(true, false);
    node->Value.Clear(bftSignedInt32);
    node->Value.SetAsInteger(In.Flag() ? static_cast<std::int32_t>(rwHALFEVEN + In.Below(9))
                                       : static_cast<std::int32_t>(In.Raw<std::uint16_t>()));
    return node;
  }

  NodePtr StringFunction(int Depth) {
    static const TQDBDataOperator ops[] = {doCONCAT, doUPPER, doLOWER,     doTRIM, doLTRIM,
                                           doRTRIM,  doLENGTH, doPOS, doSUBSTRING, doADD};
    const TQDBDataOperator op = In.Pick(ops);
    std::size_t count = 1;
    if (op == doCONCAT) count = 2 + In.Below(2);
    if (op == doPOS) count = 2;
    if (op == doSUBSTRING) count = 2 + In.Below(2);
    return Make<TQDBExprNodeStringFunction>(op, Depth, count);
  }

  NodePtr DateFunction(int Depth) {
    static const char* const formats[] = {"YYYY-MM-DD", "HH24:NN:SS", "DD.MM.YYYY HH24:NN", "MONTH DAY YEAR AMPM",
                                          "Q RM DDD DY DW", "'text' YY", ""};
    switch (In.Below(7)) {
      case 0:
      case 1:
      case 2:
        Repeatable = false;
        return std::make_unique<TQDBExprNodeDateFunction>(In.Pick({doSYSDATE, doCURRENT_DATE, doCURRENT_TIME}));
      case 3: {
        std::string format = In.Pick(formats);
        if (In.Flag()) format = Text(16);
        return std::make_unique<TQDBExprNodeDateFunction>(In.Flag() ? doTODATE : doTOSTRING, Node_(Depth), format);
      }
      // The + 1 keeps dtefSecond itself among the choices; a field numbered after it would not be
      // drawn.
      case 4:
        return std::make_unique<TQDBExprNodeDateFunction>(
            doEXTRACT, static_cast<TQDBDateTimeExtractField>(In.Below(dtefSecond + 1)), Node_(Depth));
      case 5: return std::make_unique<TQDBExprNodeDateFunction>(doTODATE, Node_(Depth), In.Pick(formats));
      default: return std::make_unique<TQDBExprNodeDateFunction>(doABS);
    }
  }

  NodePtr Cast(int Depth) {
    const auto type = static_cast<TQDBAdvancedFieldType>(In.Below(AdvancedFieldTypeCount));
    NodePtr source = Node_(Depth);
    // Half the casts pass a null pointer for the size. The others get an arbitrary subtree, so the
    // size can also be a null value, a negative number or a text.
    NodePtr size = In.Flag() ? Node_(Depth) : nullptr;
    return std::make_unique<TQDBExprNodeCast>(std::move(source), type, std::move(size));
  }

  NodePtr Case(int Depth) {
    // 0 is a valid draw: it builds a COALESCE without arguments or a CASE without WHEN branches.
    const std::size_t branches = In.Below(4);
    switch (In.Below(3)) {
      case 0: {
        std::vector<NodePtr> arguments;
        for (std::size_t i = 0; i < branches; ++i) arguments.push_back(Node_(Depth));
        return TQDBExprNodeCase::CreateCoalesce(std::move(arguments));
      }
      case 1: return Branches(TQDBExprNodeCase::CreateSimpleCase(Node_(Depth)), branches, Depth);
      default: return Branches(TQDBExprNodeCase::CreateSearchedCase(), branches, Depth);
    }
  }

  // Adds each WHEN together with its result, so both lists stay equally long; the ELSE is present
  // in half the draws.
  NodePtr Branches(std::unique_ptr<TQDBExprNodeCase> Node, std::size_t Count, int Depth) {
    for (std::size_t i = 0; i < Count; ++i) {
      Node->AddWhenExpression(Node_(Depth));
      Node->AddResultExpression(Node_(Depth));
    }
    if (In.Flag()) Node->SetElseResultExpression(Node_(Depth));
    return Node;
  }

  NodePtr Comparison(int Depth) {
    const TQDBDataOperator op = In.Pick({doEQ, doNE, doGT, doLT, doGE, doLE});
    const bool threeValued = In.Flag(), ci = In.Flag(), pk = In.Flag();
    NodePtr left = Node_(Depth), right = Node_(Depth);
    return std::make_unique<TQDBExprNodeComparison>(op, std::move(left), std::move(right), threeValued, ci, pk);
  }

  NodePtr Boolean(int Depth) {
    switch (In.Below(9)) {
      case 0: return Make<TQDBExprNodeBoolean>(doNOT, Depth, 1);
      case 1: return Make<TQDBExprNodeBoolean>(doAND, Depth, 2);
      case 2: return Make<TQDBExprNodeBoolean>(doOR, Depth, 2);
      case 3: return Make<TQDBExprNodeBoolean>(In.Flag() ? doIN : doNOTIN, Depth, 2 + In.Below(2));
      case 4: return Make<TQDBExprNodeBoolean>(In.Flag() ? doBETWEEN : doNOTBETWEEN, Depth, 3);
      case 5: return Make<TQDBExprNodeBoolean>(In.Flag() ? doLIKE : doNOTLIKE, Depth, 2);
      case 6: return Make<TQDBExprNodeBoolean>(In.Flag() ? doISNULL : doISNOTNULL, Depth, 1);
      case 7:
        Repeatable = false;
        return std::make_unique<TQDBExprNodeSystem>(doROWNUM, "", "", "", "", false);
      default: return Make<TQDBExprNodeBoolean>(doCAST, Depth, 1);
    }
  }

  std::string Text(std::size_t MaxLength) {
    static const char kPieces[] = "aZ09 %_.-:'\"\xE9\xFF\x01\t=+/YMDHNS";
    std::string text;
    // sizeof counts the literal's terminating zero, and the - 1 keeps it from being drawn, so the
    // text holds no zero byte.
    for (std::size_t n = In.Below(MaxLength + 1); n > 0; --n) text += kPieces[In.Below(sizeof kPieces - 1)];
    return text;
  }

  NodePtr Constant() {
    auto node = std::make_unique<TQDBExprNodeConst>(In.Flag(), In.Flag());
    TQDBVariant& v = node->Value;
    const auto type = static_cast<TQDBBaseFieldType>(In.Below(BaseFieldTypeCount));
    v.Clear(type);
    if (In.Below(6) == 0) return node;  // a null of the type
    // Caught here, a refused value costs only this constant; passed on, it would reach the
    // Survives around the build and discard the whole tree.
    try {
      SetValue(v, type);
    } catch (const plat::Exception&) {
      v.Clear(type);  // a value the type cannot hold stays null
    }
    return node;
  }

  void SetValue(TQDBVariant& v, TQDBBaseFieldType Type) {
    // 4294967297 is 2^32 + 1: cut to 32 bits it becomes 1, so without a range check it would pass
    // as a small number.
    static const std::int64_t kIntegers[] = {0,          1,          -1,         127,        -128,      255,
                                             32767,      -32768,     65535,      2147483647, -2147483648LL,
                                             4294967295LL, 4294967297LL, std::numeric_limits<std::int64_t>::max(),
                                             std::numeric_limits<std::int64_t>::min()};
    // 3e9 exceeds the 32-bit and 1e20 the 64-bit integers. 9007199254740993.0 is 2^53 + 1, which a
    // double cannot hold, so it is stored as 9007199254740992.
    static const double kReals[] = {0.0,     -0.0,    0.5,     -2.5,   1e308, -1e308, 1e-308, 4.9e-324,
                                    3e9,     1e20,    123.456, 1e-20,  2.25,  15,     -1e15,  9007199254740993.0};
    switch (Type) {
      case bftChar:
      case bftVarchar:
      case bftClob:
        return v.SetAsAnsiString(In.Below(8) == 0 ? std::string(5000, 'x') : Text(40));
      case bftWideChar:
      case bftWideVarchar:
      case bftWideClob: {
        std::u16string wide;
        // The | 1 makes each unit odd and so never zero; lone surrogates such as 0xD801 can still
        // occur.
        for (std::size_t n = In.Below(20); n > 0; --n) wide += static_cast<char16_t>(In.Raw<std::uint16_t>() | 1);
        if (In.Below(8) == 0) wide = std::u16string(5000, u'щ');
        return v.SetAsWideString(wide);
      }
      case bftSingle:
      case bftDouble:
      case bftExtended:
      case bftCurrency:
        return v.SetAsDouble(In.Flag() ? In.Pick(kReals) : static_cast<double>(In.Raw<std::int32_t>()) / 7.0);
      // 0 and -5 lie before day 1, the first calendar day; the date-times below draw no such days.
      case bftDate: return v.SetAsQDBDate(In.Pick({1, 3652059, 693594, 738000, 0, -5}));
      case bftTime: return v.SetAsQDBTime(In.Pick({0, 1, 86399999, 49500000}));
      case bftDateTime:
        return v.SetAsQDBDateTime({In.Pick({1, 3652059, 693594, 738000}), In.Pick({0, 86399999, 1000})});
      case bftLogical: return v.SetAsBoolean(In.Flag());
      case bftBlob:
      case bftBytes:
      case bftVarBytes: {
        const std::string bytes = Text(12);
        // An empty text is not stored, so the value stays the null that Constant prepared.
        if (!bytes.empty()) v.SetData(bytes.data(), static_cast<std::int32_t>(bytes.size()), Type, true);
        return;
      }
      case bftUnknown:
      case bftBFile: return;
      default: return v.SetAsInt64(In.Flag() ? In.Pick(kIntegers) : In.Raw<std::int32_t>());
    }
  }

  // A reference, so nested nodes continue in one stream; the TChoices must outlive the builder.
  TChoices& In;
};

// Aborts instead of throwing, so that a failed check ends the process even inside Survives and,
// unlike assert, in builds with NDEBUG as well.
void Check(bool Condition) {
  if (!Condition) std::abort();
}

bool SameValue(const TQDBVariant& a, const TQDBVariant& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull();
  return a.DataType() == b.DataType() && a.DataSize() == b.DataSize() &&
         std::memcmp(a.pData(), b.pData(), static_cast<std::size_t>(a.DataSize())) == 0;
}

// Runs Step; only the engine's and the platform's errors may come out of it.
template <class Step>
bool Survives(Step step) {
  // An exception of another class, such as std::bad_alloc, is not caught and leaves FuzzNodeTrees.
  // A result of false means that the step stopped partway.
  try {
    step();
    return true;
  } catch (const plat::Exception&) {
    return false;
  }
}

}  // namespace

// Type, size and both evaluations are separate steps, so an error in one does not keep the later
// ones from running. Only a failed build ends the call early, since there is no root to ask.
int FuzzNodeTrees(const std::uint8_t* Data, std::size_t Size) {
  TChoices choices(Data, Size);
  TTreeBuilder builder(choices);
  NodePtr root;
  if (!Survives([&] { root = builder.Node(0); })) return 0;
  Survives([&] { (void)root->GetDataType(); });
  Survives([&] { (void)root->GetDataSize(); });
  TQDBVariant first;
  bool evaluated = false;
  Survives([&] {
    first.Assign(*root->GetDataValue(), true);
    // Set last, so it stays false when the evaluation or the Assign raised; the second evaluation
    // then still runs but has nothing to be compared with.
    evaluated = true;
  });
  Survives([&] {
    const TQDBVariant& second = *root->GetDataValue();
    if (evaluated && builder.Repeatable) Check(SameValue(first, second));
  });
  return 0;
}

}  // namespace qdb::test

#ifdef QDB_LIBFUZZER_ENTRY
// C linkage gives the function the plain name that libFuzzer calls. It is called many times in one
// process, so choices, builder and tree are local to each call and carry nothing over to the next
// input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  return qdb::test::FuzzNodeTrees(Data, Size);
}
#endif
