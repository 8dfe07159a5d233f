#pragma once
// New book files. A new book is made whole under a name of its own beside the target
// and only then renamed over it, so that a failure at any step (a full disk, a failed
// table) leaves a book already at that path as it was; a book that another window or
// process has open is never replaced.

#include <string>

namespace larderix {

// Makes an empty book (both tables, the settings row) at FileName, replacing a book
// of that name once the new one is complete, and answers whether a file of that name
// exists afterwards. Errors are the engine's, naming FileName; 30361 with EBUSY when
// FileName is open elsewhere. On every path the temporary database alias, its table
// components and the file beside the target are gone when this returns.
bool CreateBookDatabase(const std::string& FileName);

}  // namespace larderix
