#pragma once
// Files of the settings tests: whole reads and writes, and the checked-in settings
// files and stores of the data folder.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/FileContent.h"

namespace larderix::test {

using qdb::test::ReadFile;
using qdb::test::WriteFile;

inline std::string DataFile(const std::string& Name) { return ReadFile(std::string(QDB_TESTS_DIR "/app/settings/data/") + Name); }

// Puts a checked-in store where the settings store of the settings folder ConfigHome lies.
inline void PlaceStore(const std::string& ConfigHome, const std::string& DataName) {
  WriteFile(ConfigHome + "/Velmont soft/Larderix.ini", DataFile(DataName));
}

}  // namespace larderix::test
