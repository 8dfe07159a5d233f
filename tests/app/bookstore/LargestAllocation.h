#pragma once
// TLargestAllocation: the largest single heap block asked for while an object of this
// class lives, seen through AddressSanitizer's allocator hooks (every malloc and
// operator new of the process goes through them). In a build without AddressSanitizer
// nothing is seen and Measured() is false.

#include <cstddef>

namespace larderix::test {

class TLargestAllocation {
public:
  TLargestAllocation();
  ~TLargestAllocation();
  TLargestAllocation(const TLargestAllocation&) = delete;
  TLargestAllocation& operator=(const TLargestAllocation&) = delete;

  static bool Measured();
  std::size_t Largest() const;
};

}  // namespace larderix::test
