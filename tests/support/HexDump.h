#pragma once
// Golden hex dumps of stored bytes: 16 bytes a line, "0010: 51 55 49 ...", read from
// a test's data folder.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace qdb::test {

inline std::string HexDump(const std::uint8_t* Bytes, std::size_t Count) {
  std::string text;
  char cell[24];
  for (std::size_t i = 0; i < Count; ++i) {
    if (i % 16 == 0) {
      std::snprintf(cell, sizeof cell, "%04zx:", i);
      text += cell;
    }
    std::snprintf(cell, sizeof cell, " %02x", Bytes[i]);
    text += cell;
    if (i % 16 == 15 || i + 1 == Count) text += '\n';
  }
  return text;
}

inline std::string HexDump(const std::string& Bytes) {
  return HexDump(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
}

// The text of a file, for example std::string(QDB_TESTS_DIR "/<folder>/data/Name.hex").
inline std::string ReadGolden(const std::string& Path) {
  std::ifstream in(Path);
  EXPECT_TRUE(in) << Path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace qdb::test
