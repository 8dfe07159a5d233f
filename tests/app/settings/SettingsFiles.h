#pragma once
// Files of the settings tests: whole reads and writes, and the checked-in settings
// files and stores of the data folder.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace larderix::test {

inline std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

inline void WriteFile(const std::string& Path, const std::string& Bytes) {
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  std::ofstream(Path, std::ios::binary) << Bytes;
}

inline std::string DataFile(const std::string& Name) { return ReadFile(std::string(QDB_TEST_DATA_DIR) + "/" + Name); }

// Puts a checked-in store where the settings store of the settings folder ConfigHome lies.
inline void PlaceStore(const std::string& ConfigHome, const std::string& DataName) {
  WriteFile(ConfigHome + "/Velmont soft/Larderix.ini", DataFile(DataName));
}

}  // namespace larderix::test
