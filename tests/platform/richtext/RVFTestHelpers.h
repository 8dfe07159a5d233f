#pragma once
// Reading and writing the document stream in tests: golden files in the tests' data
// (rewritten when QDB_UPDATE_GOLDEN is set), and the rewrite of a read stream.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/richtext/RVFReader.h"
#include "platform/richtext/RVFWriter.h"
#include "tests/platform/richtext/TestPictures.h"

namespace plat::test {

inline std::vector<std::uint8_t> ReadDataFile(const std::string& Name) {
  std::ifstream in(TestDataPath(Name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares Actual with the golden file Name, or writes it there when asked to.
inline void ExpectGolden(const std::string& Name, const std::vector<std::uint8_t>& Actual) {
  if (std::getenv("QDB_UPDATE_GOLDEN")) {
    std::ofstream(TestDataPath(Name), std::ios::binary)
        .write(reinterpret_cast<const char*>(Actual.data()), std::streamsize(Actual.size()));
    return;
  }
  EXPECT_TRUE(ReadDataFile(Name) == Actual) << Name << " differs from what is written now";
}

inline void ExpectGoldenText(const std::string& Name, const std::string& Actual) {
  ExpectGolden(Name, std::vector<std::uint8_t>(Actual.begin(), Actual.end()));
  if (!std::getenv("QDB_UPDATE_GOLDEN")) {
    auto golden = ReadDataFile(Name);
    EXPECT_EQ(std::string(golden.begin(), golden.end()), Actual);
  }
}

// The sheet a read stream carries.
inline TRVStyle StoredStyle(const TRVFContent& Content) {
  TRVStyle style;
  style.TextStyles = Content.TextStyles;
  style.ParaStyles = Content.ParaStyles;
  style.ListStyles = Content.ListStyles;
  return style;
}

// The stream written again from what was read from it.
inline std::vector<std::uint8_t> Rewrite(const TRVFContent& Content) {
  TRVFOptions options = (Content.HasTextStyles ? TRVFOptions(rvfoSaveTextStyles) : 0) |
                        (Content.HasParaStyles ? TRVFOptions(rvfoSaveParaStyles) : 0);
  return WriteRVF(Content.Document, StoredStyle(Content), options);
}

}  // namespace plat::test
