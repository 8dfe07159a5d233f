#pragma once
// TQDBLockedBytes: the record after the crypto header (20 bytes). Its bytes carry no
// meaning by their content (they stay zero); their file offsets are locked as mutexes
// between processes. The first byte of the LastObjectID field after it is the lock
// byte of the object-ID counter.

#include <cstdint>

#include "engine/storage/file/QDBFileLayout.h"

namespace qdb {

// Offsets of the lock bytes within the record.
constexpr std::int64_t kFSMByteOffset = 2;        // reserved for the free-space manager
constexpr std::int64_t kTablesByteOffset = 3;     // the table catalogue
constexpr std::int64_t kDBHeaderByteOffset = 4;   // the file header and the free-space maps

struct TQDBLockedBytes {
  std::int16_t LockedByteSize = kLockedBytesSize;
  std::uint8_t FSMByte = 0;
  std::uint8_t TablesByte = 0;
  std::uint8_t DBHeaderByte = 0;
  std::uint8_t Reserved[15] = {};

  void LoadFrom(const std::uint8_t* Bytes);
  void SaveTo(std::uint8_t* Bytes) const;
};

}  // namespace qdb
