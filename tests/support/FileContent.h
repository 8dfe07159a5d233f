#pragma once
// A file's whole content read or written in one call, for tests that compare or plant
// files byte for byte.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qdb::test {

// The bytes of the file Path; empty when it cannot be read.
inline std::string ReadFile(const std::string& Path) {
  std::ifstream file(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Writes Bytes as the whole file Path, making its folder first where it is missing.
inline void WriteFile(const std::string& Path, const std::string& Bytes) {
  const std::filesystem::path parent = std::filesystem::path(Path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream(Path, std::ios::binary) << Bytes;
}

}  // namespace qdb::test
