#pragma once
// TQDBBlobPagesUndo: what one record change under way did to the pages of large BLOB
// values, so that it can be taken back: the pages it rewrote in place, each with its
// bytes as the session saw them before the change touched it, and the pages it
// marked to be released. A change taken back restores the old record, which names
// those pages: they get their bytes back and stay in use. Once the change is applied
// the undo is dropped.

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace qdb {

class TQDBPage;
class TQDBPageManager;

class TQDBBlobPagesUndo {
public:
  // Keeps the page's bytes, unless this change kept them already.
  void SaveOriginal(const TQDBPage& Page);
  // Marks the page to be released when the session commits.
  void ReleasePage(TQDBPageManager& PageManager, std::int32_t SessionID, std::int32_t PageNo);
  // Gives every kept page its bytes back, as an uncommitted page of the session, and
  // keeps every released page. It runs while a failed change is taken back, whose own
  // error is the one reported: a page that cannot be had is passed over.
  void Restore(TQDBPageManager& PageManager, std::int32_t SessionID) const noexcept;
  // Forgets the change once it is applied; the buffers stay for the session's next one.
  void Clear();

private:
  // The kept pages' numbers, and their bytes one page after another in the same order:
  // a rewritten value of many pages costs no allocation per page.
  std::vector<std::int32_t> FOriginalPageNos;
  std::vector<std::uint8_t> FOriginalBytes;
  // The same numbers, so that telling a page kept already costs one lookup, not a walk
  // through every page a picture's rewrite kept before it.
  std::unordered_set<std::int32_t> FKeptPageNos;
  std::vector<std::int32_t> FReleased;
};

}  // namespace qdb
