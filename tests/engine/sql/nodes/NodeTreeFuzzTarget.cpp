/*
 * Turns a fuzz input into an expression tree and checks that evaluating the tree twice gives the
 * same bytes. Run wraps the input in a byte source and lets the builder draw each choice from it,
 * so the input alone decides node kinds, operators and values. Column references are bound to one
 * table that the fuzzer fills once and keeps for all its runs. The tree is asked for its type and
 * size before the two evaluations, whose results are copied out as byte strings. A ROWNUM node
 * anywhere in the tree, noted while building, lifts the demand that both evaluations agree.
 */
#include "tests/engine/sql/nodes/NodeTreeFuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/sql/nodes/QDBExprNodeBoolean.h"
#include "engine/sql/nodes/QDBExprNodeComparison.h"
#include "engine/sql/nodes/QDBExprNodeSystem.h"
#include "tests/engine/sql/nodes/NodeTable.h"
#include "tests/engine/sql/nodes/NodeValues.h"
#include "tests/engine/sql/nodes/doubles/TestSubquery.h"

namespace qdb::test {

namespace {

// The root has depth 0 and from depth 6 on Build draws leaves only, which bounds the recursion
// whatever the input holds.
constexpr int kMaxDepth = 6;

// The input read byte by byte; zeros once it is used up.
class TByteSource {
public:
  TByteSource(const std::uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}
  // Zeros after the end also close the tree quickly: Build draws kind 0, Constant draws type 0,
  // and its Below(5) gives 0, so each remaining operand becomes a null constant.
  std::uint8_t Byte() { return FPosition < FSize ? FData[FPosition++] : 0; }
  // Bound must not be 0. One byte is used per choice, so a Bound above 256 would leave its upper
  // values out of reach.
  std::size_t Below(std::size_t Bound) { return Byte() % Bound; }
  template <class T>
  T Pick(std::initializer_list<T> Choices) {
    return Choices.begin()[Below(Choices.size())];
  }

private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FPosition = 0;
};

class TTreeBuilder {
public:
  TTreeBuilder(TByteSource& Source, NodeTable& Table) : FSource(Source), FTable(Table) {}

  NodePtr Build(int Depth) {
    // Kinds 0 to 2 are leaves and 3 to 5 have children, so the smaller bound at full depth shuts
    // out recursion. 4 and 5 both lead to Boolean.
    const std::size_t kind = FSource.Below(Depth >= kMaxDepth ? 3 : 6);
    switch (kind) {
      case 0: return Constant();
      case 1: return FTable.Field(FSource.Pick({"I", "B", "D", "S", "W", "R", "L", "N"}));
      case 2:
        HasRowNum = true;
        return std::make_unique<TQDBExprNodeSystem>(doROWNUM, "", "", "", "", false);
      case 3: return Comparison(Depth);
      default: return Boolean(Depth);
    }
  }

  // Set when a ROWNUM node is built, even if evaluation does not reach that node.
  bool HasRowNum = false;

private:
  NodePtr Constant() {
    // Relies on the base types being numbered from 0 to BaseFieldTypeCount - 1 without gaps.
    const auto type = static_cast<TQDBBaseFieldType>(FSource.Below(BaseFieldTypeCount));
    auto node = NullConst(type);
    if (FSource.Below(5) == 0) return node;  // a null of the type
    try {
      SetValue(node->Value, type);
    } catch (const plat::Exception&) {
      // a setter that does not reach the type (text into a CLOB): the null stays
    }
    return node;
  }
  // The value comes in as a null of the type, so a case that sets nothing leaves that null behind.
  // The numeric choices favour the ends of each range, zero and -1.
  void SetValue(TQDBVariant& v, TQDBBaseFieldType type) {
    switch (type) {
      case bftSignedInt8: v.SetAsShortint(FSource.Pick<std::int8_t>({-128, -1, 0, 1, 127})); break;
      case bftSignedInt16: v.SetAsSmallint(FSource.Pick<std::int16_t>({-32768, -1, 0, 32767})); break;
      case bftSignedInt32:
        v.SetAsInteger(FSource.Pick({std::numeric_limits<std::int32_t>::min(), -1, 0, 5,
                                     std::numeric_limits<std::int32_t>::max()}));
        break;
      case bftSignedInt64:
        // Pick deduces a single T from the whole list, so each literal has to be spelled as a
        // 64-bit integer.
        v.SetAsInt64(FSource.Pick({std::numeric_limits<std::int64_t>::min(), std::int64_t{-3000000000}, std::int64_t{0},
                                   std::numeric_limits<std::int64_t>::max()}));
        break;
      case bftUnsignedInt8: v.SetAsByte(FSource.Pick<std::uint8_t>({0, 44, 255})); break;
      case bftUnsignedInt16: v.SetAsWord(FSource.Pick<std::uint16_t>({0, 65535})); break;
      case bftUnsignedInt32: v.SetAsCardinal(FSource.Pick<std::uint32_t>({0, 4294967295u})); break;
      case bftSingle:
      case bftDouble:
      case bftExtended:
      case bftCurrency:
        v.SetAsDouble(FSource.Pick({0.0, -0.0, 1e-300, -1e300, 3.5, 1.7e308, 4.9e-324}));
        break;
      case bftDate: v.SetAsQDBDate(FSource.Pick({1, 693594, 3652059})); break;
      case bftTime: v.SetAsQDBTime(FSource.Pick({0, 86399999})); break;
      // The braces fix the order of the draws: the first member takes its byte before the second.
      case bftDateTime: v.SetAsQDBDateTime({FSource.Pick({1, 3652059}), FSource.Pick({0, 86399999})}); break;
      case bftLogical: v.SetAsBoolean(FSource.Below(2) == 1); break;
      case bftChar:
      case bftVarchar:
      case bftClob: v.SetAsAnsiString(Text()); break;
      case bftWideChar:
      case bftWideVarchar:
      // Gives 1, 201 or 401 characters.
      case bftWideClob: v.SetAsWideString(std::u16string(FSource.Below(3) * 200 + 1, u'\u0436')); break;
      case bftBlob:
      case bftBytes:
      case bftVarBytes: {
        const std::string bytes = Text();
        // An empty text is not passed on, so the value stays null.
        if (!bytes.empty()) v.SetData(bytes.data(), static_cast<std::int32_t>(bytes.size()), type, true);
        break;
      }
      default: break;  // no value: stays null
    }
  }
  std::string Text() {
    // Mixes plain text with strings holding the LIKE wildcards % and _. "!%" starts with the "!"
    // that Boolean may hand to its node.
    return FSource.Pick<std::string>({"", "a", "%", "a_c%", "ABC", "\xEF\xE8", std::string(300, 'x'), "5", "!%"});
  }

  NodePtr Comparison(int Depth) {
    // Counts on the six comparison operators following each other in the enumeration from doEQ on.
    const auto op = static_cast<TQDBDataOperator>(doEQ + FSource.Below(6));
    const bool threeValued = FSource.Below(2) == 1;
    const bool caseInsensitive = FSource.Below(2) == 1;
    const bool partialKey = FSource.Below(2) == 1;
    // One remainder in six gives the quantified form, whose right side is a subquery instead of a
    // built tree.
    if (FSource.Below(6) == 0) {
      const TQDBQuantifier quantifier = FSource.Below(2) == 1 ? qALL : qANY;
      return std::make_unique<TQDBExprNodeComparison>(op, quantifier, Build(Depth + 1), Subquery(Depth), threeValued,
                                                      caseInsensitive, partialKey);
    }
    return std::make_unique<TQDBExprNodeComparison>(op, Build(Depth + 1), Build(Depth + 1), threeValued,
                                                    caseInsensitive, partialKey);
  }

  // Gives zero to two rows, so the empty subquery occurs too. Each row draws its own type, and
  // since rows are constants the recursion ends here.
  NodePtr Subquery(int Depth) {
    std::vector<NodePtr> rows;
    for (std::size_t n = FSource.Below(3); n > 0; --n) rows.push_back(Constant());
    (void)Depth;
    return std::make_unique<TestSubquery>(std::move(rows));
  }

  NodePtr Boolean(int Depth) {
    const TQDBDataOperator op = FSource.Pick({doNOT, doAND, doOR, doIN, doNOTIN, doEXISTS, doBETWEEN, doNOTBETWEEN,
                                              doLIKE, doNOTLIKE, doISNULL, doISNOTNULL, doTRUE});
    const bool caseInsensitive = FSource.Below(2) == 1;
    auto node = std::make_unique<TQDBExprNodeBoolean>(op, caseInsensitive, false, FSource.Pick<std::string>({"", "!"}));
    // NOT, IS NULL, IS NOT NULL and TRUE keep this single operand.
    std::size_t operands = 1;
    switch (op) {
      case doAND:
      // Zero to three operands, so AND and OR also occur with no child or just one.
      case doOR: operands = FSource.Below(4); break;
      case doIN:
      case doNOTIN:
        if (FSource.Below(3) == 0) {
          node->Children.push_back(Build(Depth + 1));
          node->Children.push_back(Subquery(Depth));
          return node;
        }
        // One to four children: the first operand and up to three list items, so the list may be
        // empty.
        operands = 1 + FSource.Below(4);
        break;
      case doEXISTS: node->Children.push_back(Subquery(Depth)); return node;
      case doBETWEEN:
      case doNOTBETWEEN: operands = 3; break;
      case doLIKE:
      case doNOTLIKE: operands = 2; break;
      default: break;
    }
    for (; operands > 0; --operands) node->Children.push_back(Build(Depth + 1));
    return node;
  }

  TByteSource& FSource;
  NodeTable& FTable;
};

// A value as bytes: type, null flag and data.
std::string Snapshot(const TQDBVariant& Value) {
  // The type is part of the bytes, so equal data of two types still differs. Comparing bytes also
  // tells -0.0 from 0.0, which == would not. For a null the data is not touched.
  std::string bytes{static_cast<char>(Value.DataType()), static_cast<char>(Value.IsNull())};
  if (!Value.IsNull()) bytes.append(static_cast<const char*>(Value.pData()), Value.DataSize());
  return bytes;
}

// Aborting ends the process, which a fuzzer reports as a crash, and unlike assert it does not
// depend on NDEBUG.
void Check(bool Condition, const char* What) {
  if (Condition) return;
  std::fprintf(stderr, "node tree fuzz: %s\n", What);
  std::abort();
}

}  // namespace

// Columns left out of a row stay null, so the second row has only I. Designated initializers must
// follow the order of ItemRow's members.
NodeTreeFuzzer::NodeTreeFuzzer() : FTable(std::make_unique<NodeTable>()) {
  FTable->Insert({.I = 2147483647, .B = 255, .D = 3652059, .S = "ABC", .W = u"\u0436", .R = -0.0, .L = true, .N = 0});
  FTable->Insert({.I = 5});
}

// Defined here because the header only declares NodeTable, and unique_ptr needs the complete type
// to delete it.
NodeTreeFuzzer::~NodeTreeFuzzer() = default;

int NodeTreeFuzzer::Run(const std::uint8_t* Data, std::size_t Size) {
  TByteSource source(Data, Size);
  TTreeBuilder builder(source, *FTable);
  NodePtr root = builder.Build(0);
  root->AdjustConstantTypes();
  // Type and size are asked in separate blocks, so an error from the first does not skip the
  // second. Only plat::Exception is swallowed; an exception of another type leaves Run.
  try {
    root->GetDataType();
  } catch (const plat::Exception&) {
  }
  try {
    root->GetDataSize();
  } catch (const plat::Exception&) {
  }
  std::string first;
  try {
    // The copy is taken before the tree is evaluated again, so the second evaluation cannot change
    // what is compared.
    first = Snapshot(*root->GetDataValue());
  } catch (const plat::Exception&) {
    // Without a first value there is nothing to compare, so an engine error here ends the run
    // normally.
    return 0;
  }
  std::string second;
  try {
    second = Snapshot(*root->GetDataValue());
  } catch (const plat::Exception&) {
    Check(builder.HasRowNum, "a second evaluation raised where the first did not");
    return 0;
  }
  if (!builder.HasRowNum) Check(first == second, "two evaluations differ");
  return 0;
}

}  // namespace qdb::test
