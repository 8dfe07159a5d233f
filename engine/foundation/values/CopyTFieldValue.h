#pragma once
// Copying the current value of one dataset field into another, for the record copies
// of the dataset and SQL layers. Pairs the plain assignment would get wrong take their
// own path: var-bytes, 64-bit integers, wide memos, BLOBs (a picture header in front
// of the source's bytes is dropped) and wide text into or out of a BLOB. Errors of the
// fields and their datasets pass through; the BLOB streams are freed on every path.

#include <cstdint>

namespace plat {
class TField;
}

namespace qdb {

void CopyTFieldValue(const plat::TField& Source, plat::TField& Dest);

// The bytes a picture header takes in front of a BLOB value.
constexpr std::int64_t kPictureHeaderSize = 8;

// Whether a BLOB value of Size bytes starting with Head (at least kPictureHeaderSize
// bytes when Size is larger) begins with a picture header that describes exactly the
// bytes after it, the header CopyTFieldValue drops.
bool StartsWithPictureHeader(const std::uint8_t* Head, std::int64_t Size);

}  // namespace qdb
