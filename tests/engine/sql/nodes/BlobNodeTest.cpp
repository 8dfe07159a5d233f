// MIMETOBIN: Base64 text into its bytes, zero bytes kept.

#include "engine/sql/nodes/QDBExprNodeBlob.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/sql/nodes/FunctionNodes.h"

namespace qdb {
namespace {

using namespace qdb::test;
using Blob = TQDBExprNodeBlob;

TEST(BlobNode, MimeToBinaryKeepsZeroBytes) {
  // AAEC holds the six-bit groups 0, 0, 4 and 2, which regroup into the bytes 0, 1 and 2, so the
  // very first decoded byte is a zero.
  NodePtr node = Make<Blob>(doMIMETOBIN, TextConst("AAEC"));
  const TQDBVariant& bytes = *node->GetDataValue();
  EXPECT_EQ(bytes.DataType(), bftVarchar);
  ASSERT_EQ(bytes.DataSize(), 4);  // the three bytes and the terminating zero
  // Both strings get an explicit length of 3, because a constructor that looks for the terminator
  // would stop at the leading zero and compare two empty strings.
  EXPECT_EQ(std::string(static_cast<const char*>(bytes.pData()), 3), std::string("\0\1\2", 3));
  EXPECT_EQ(TypeOf(*node), "STRING");
  EXPECT_EQ(node->GetDataSize(), 0);
  // YWI= and YWI both give ab, so padding is optional, while a decode without bytes gives null
  // instead of empty text.
  RunCases({
      {"padded text", [] { return Make<Blob>(doMIMETOBIN, TextConst("YWI=")); }, "STRING", "STRING ab"},
      {"a short last group", [] { return Make<Blob>(doMIMETOBIN, TextConst("YWI")); }, "STRING", "STRING ab"},
      {"null", [] { return Make<Blob>(doMIMETOBIN, NullConst(bftVarchar)); }, "STRING", "null"},
      {"nothing decoded", [] { return Make<Blob>(doMIMETOBIN, TextConst("=")); }, "STRING", "null"},
      {"another operator", [] { return Make<Blob>(doUPPER, TextConst("YWI")); }, "STRING",
       Error(30157, "Unknown operator: 'UPPER'")},
  });
}

}  // namespace
}  // namespace qdb
