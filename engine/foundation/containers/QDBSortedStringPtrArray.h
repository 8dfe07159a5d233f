#pragma once
// TQDBSortedStringPtrArray: the engine's plain ordered list of owned objects. The
// catalogue definition lists and a session's named objects keep their items in it in
// the order they were added; a definition's number is its position.

#include <memory>
#include <vector>

namespace qdb {

template <class T>
using TQDBSortedStringPtrArray = std::vector<std::unique_ptr<T>>;

}  // namespace qdb
