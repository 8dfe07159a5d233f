#pragma once
// What the benchmarks that time a sequence of steps once each against a peer share:
// the seconds a step takes and a private folder for their files.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace qdb::bench {

inline double StepSeconds(const std::function<void()>& Step) {
  const auto start = std::chrono::steady_clock::now();
  Step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A folder named Prefix and the process id in the temporary folder, made on first use.
inline std::string BenchFolder(const std::string& Prefix) {
  const auto path = std::filesystem::temp_directory_path() / (Prefix + std::to_string(::getpid()));
  std::filesystem::create_directories(path);
  return path.string();
}

}  // namespace qdb::bench
