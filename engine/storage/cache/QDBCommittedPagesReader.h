#pragma once
// TQDBCommittedPagesReader: one that reads a page cache's committed pages as it needs
// them, over a time in which commits may come, and must go on giving what the pages
// held when it started. The cache tells it before a commit changes any committed page,
// so that it can read what it still needs, and when the cache lets its pages go; it is
// told once and then forgotten.

namespace qdb {

class TQDBCommittedPagesReader {
public:
  // A commit is about to write or release pages.
  virtual void BeforeCommit() = 0;
  // The cache is closing: no page can be read any more.
  virtual void CacheClosed() noexcept = 0;

protected:
  ~TQDBCommittedPagesReader() = default;
};

}  // namespace qdb
