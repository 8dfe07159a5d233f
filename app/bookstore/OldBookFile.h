#pragma once
// The file of a book of the older format: the 13-byte header ("ZORBEKA", a 16-bit
// version, a signed 32-bit item count, little-endian) and then the item records that
// TBookItem reads. Such a file is only ever read: it is opened read-only and the
// conversion makes a new book beside it.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/FileStream.h"
#include "platform/rtl/Stream.h"

namespace larderix {

inline constexpr char OldBookSignature[] = "ZORBEKA";
inline constexpr int OldBookHeaderSize = 13;

struct TOldBookHeader {
  std::uint16_t Version = 0;
  std::int32_t Count = 0;
};

// Opens the old book read-only at its start; raises the file layer's EFOpenError.
std::unique_ptr<plat::TFileStream> OpenOldBookFile(const std::string& FileName);

// Reads and checks the header at Stream's position, before anything is asked or made.
// Raises plat::Exception UnknownFormatText when the signature is not there and
// UnknownVersionText for a version above BookFormatVersion; a header cut short or a
// negative item count raises EOldBookReadError.
TOldBookHeader ReadOldBookHeader(plat::TStream& Stream);

}  // namespace larderix
