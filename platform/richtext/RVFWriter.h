#pragma once
// Writes a document in the document stream (the layout is described in RVFReader.h).

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVFOptions.h"
#include "platform/richtext/RVStyle.h"
#include "platform/rtl/Stream.h"

namespace plat {

// The stream form of Document; the style tables come from Style when Options ask.
std::vector<std::uint8_t> WriteRVF(const TRVDocument& Document, const TRVStyle& Style, TRVFOptions Options);
void SaveRVF(TStream& Stream, const TRVDocument& Document, const TRVStyle& Style, TRVFOptions Options);

}  // namespace plat
