#pragma once
// Stream transfers that move exactly what was asked or raise the caller's native
// error code, for the stream forms of catalogue items, values and bit arrays.

#include <cstdint>

#include "platform/rtl/Stream.h"

namespace qdb {

void WriteStreamExact(const void* Buffer, std::int32_t Count, plat::TStream& Stream, std::int32_t ErrorCode);
void ReadStreamExact(void* Buffer, std::int32_t Count, plat::TStream& Stream, std::int32_t ErrorCode);
void SeekStreamExact(plat::TStream& Stream, std::int64_t Position, std::int32_t ErrorCode);

// The error of ReadStreamExact: Read of Count bytes came from Position of a stream of
// Size bytes. For callers that know before reading that the bytes are not there.
[[noreturn]] void RaiseShortRead(std::int32_t ErrorCode, std::int64_t Position, std::int64_t Size, std::int32_t Count,
                                 std::int32_t Read);

}  // namespace qdb
