/*
 * Opens an old book file and checks its header, leaving the stream to the caller for the item
 * records. The signature is tested first, then the version, then the item count, so a foreign file
 * is reported as an unknown format and not as a damaged book.
 */
#include "app/bookstore/OldBookFile.h"

#include <string_view>

#include "app/bookstore/BookFormat.h"
#include "app/bookstore/OldBookInput.h"
#include "app/bookstore/OldBookMessages.h"

namespace larderix {

std::unique_ptr<plat::TFileStream> OpenOldBookFile(const std::string& FileName) {
  return std::make_unique<plat::TFileStream>(FileName, plat::fmOpenRead | plat::fmShareDenyWrite);
}

TOldBookHeader ReadOldBookHeader(plat::TStream& Stream) {
  TOldBookInput input(Stream);
  const std::string_view signature(OldBookSignature);
  // A file too short to hold the signature is not an old book either.
  if (input.Left() < std::int64_t(signature.size()) || input.ReadBytes(std::int32_t(signature.size())) != signature)
    throw plat::Exception(UnknownFormatText);
  TOldBookHeader header;
  header.Version = input.ReadUInt16();
  // With BookFormatVersion at 7, version 8 is refused before its count is read.
  if (header.Version > BookFormatVersion) throw plat::Exception(UnknownVersionText);
  header.Count = input.ReadInt32();
  // Zero passes: a book may have no items.
  if (header.Count < 0) throw EOldBookReadError();
  return header;
}

}  // namespace larderix
