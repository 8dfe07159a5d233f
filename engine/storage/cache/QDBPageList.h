#pragma once
// TQDBPageList: what every list of cached pages answers, so that a page can name the
// list that holds it (the shared pages, or one session's uncommitted pages). The lists
// do not own their pages.

#include <cstdint>

namespace qdb {

class TQDBPage;

class TQDBPageList {
public:
  virtual ~TQDBPageList() = default;

  virtual std::int32_t Count() const = 0;
  // The page with that number, or nil.
  virtual TQDBPage* Find(std::int32_t PageNo) const = 0;
};

}  // namespace qdb
