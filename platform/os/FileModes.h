#pragma once
// How a file is opened: its access, whether it must exist, and what the handle lets
// other handles of the file do while it is open.

namespace plat {

enum class TFileAccess { Read, Write, ReadWrite };

enum class TFileCreation {
  OpenExisting,  // the file must exist
  CreateAlways,  // a new file, or an existing one emptied
};

enum class TFileShare {
  DenyNone,   // others may read and write
  DenyWrite,  // others may only read, and no handle open for writing may exist
  Exclusive,  // no other handle at all
};

inline bool CanWrite(TFileAccess Access) { return Access != TFileAccess::Read; }

}  // namespace plat
