#pragma once
// Stream transfers that move exactly what was asked or raise the caller's native
// error code, for the stream forms of catalogue items, values and bit arrays.

#include <cstdint>

#include "platform/rtl/Stream.h"

namespace qdb {

void WriteStreamExact(const void* Buffer, std::int32_t Count, plat::TStream& Stream, std::int32_t ErrorCode);
void ReadStreamExact(void* Buffer, std::int32_t Count, plat::TStream& Stream, std::int32_t ErrorCode);
void SeekStreamExact(plat::TStream& Stream, std::int64_t Position, std::int32_t ErrorCode);

}  // namespace qdb
