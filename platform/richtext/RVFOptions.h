#pragma once
// Options of the document stream. The flags keep the names the callers use; those
// that act here are rvfoSaveTextStyles and rvfoSaveParaStyles (write the style tables,
// list styles with the paragraph ones), rvfoConvUnknownStylesToZero (a style number
// outside the sheet reads as 0 rather than refusing the stream) and
// rvfoIgnoreUnknownPicFmt (a picture of an unknown format is dropped rather than
// refusing the stream). Pictures are always stored in the body, in binary form.

#include <cstdint>

namespace plat {

enum TRVFOption : std::uint32_t {
  rvfoSavePicturesBody = 1u << 0,
  rvfoSaveControlsBody = 1u << 1,
  rvfoIgnoreUnknownPicFmt = 1u << 2,
  rvfoIgnoreUnknownCtrls = 1u << 3,
  rvfoConvUnknownStylesToZero = 1u << 4,
  rvfoConvLargeImageIdxToZero = 1u << 5,
  rvfoSaveBinary = 1u << 6,
  rvfoSaveBack = 1u << 7,
  rvfoLoadBack = 1u << 8,
  rvfoSaveTextStyles = 1u << 9,
  rvfoSaveParaStyles = 1u << 10,
  rvfoSaveLayout = 1u << 11,
  rvfoLoadLayout = 1u << 12,
};
using TRVFOptions = std::uint32_t;

// How stored paragraph styles are read: rvf_sIgnore leaves them out (the numbers then
// refer to the sheet as it is); rvf_sInsertMerge takes them (replacing the sheet's on a
// load, merged into it on an insert or append).
enum class TRVFReaderStyleMode : std::uint8_t { rvf_sIgnore, rvf_sInsertMerge };

}  // namespace plat
