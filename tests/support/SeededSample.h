#pragma once
// SeededSample: the part of a long list of cases that an ordinary test run takes. The
// environment variable Variable asks for that many cases (0: every one); unset, Default
// are taken. The cases are drawn with a fixed seed, so a failure comes back on rerun.

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace qdb::test {

template <class T>
std::vector<T> SeededSample(std::vector<T> All, const char* Variable, int Default, unsigned Seed) {
  const char* asked = std::getenv(Variable);
  const int wanted = asked != nullptr ? std::atoi(asked) : Default;
  if (wanted <= 0 || std::size_t(wanted) >= All.size()) return All;
  std::mt19937 random(Seed);
  std::shuffle(All.begin(), All.end(), random);
  All.resize(std::size_t(wanted));
  return All;
}

}  // namespace qdb::test
