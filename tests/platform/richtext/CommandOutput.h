#pragma once
// The output of a shell command, for tests that check our files with other programs.

#include <cstdio>
#include <memory>
#include <string>

namespace plat::test {

inline std::string CommandOutput(const std::string& Command) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((Command + " 2>&1").c_str(), "r"), pclose);
  char buffer[4096];
  for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, n);
  return output;
}

}  // namespace plat::test
