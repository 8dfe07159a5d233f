#pragma once
// TQDBSequentialReadWindow: how many pages a cache reads in one step from a page that
// starts a stretch of data it is about to read (a large BLOB value's head). A stretch
// that starts where the previous one ended continues a pass through the file (a search
// or a rewrite of every row, whose values lie one after another): the window doubles
// up to kMaxPages, so that one read brings the next values too. A stretch that starts
// elsewhere starts the window again at kMinPages, so that a value read alone reads
// little more than itself.

#include <cstdint>

namespace qdb {

class TQDBSequentialReadWindow {
public:
  // One page of the system in pages of 512 bytes, and eight of them.
  static constexpr std::int32_t kMinPages = 8;
  static constexpr std::int32_t kMaxPages = 64;

  // The pages to read from FirstPageNo on, the first one included.
  std::int32_t PagesFrom(std::int32_t FirstPageNo);
  // Tells that a stretch read ended before EndPageNo.
  void Ended(std::int32_t EndPageNo) { FEnd = EndPageNo; }

private:
  std::int32_t FEnd = -1;
  std::int32_t FPages = kMinPages;
};

}  // namespace qdb
