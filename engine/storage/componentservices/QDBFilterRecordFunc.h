#pragma once
// The dataset's record filter as a cursor holds it: called with a record buffer in the
// cursor's record buffer form and the dataset it belongs to; true accepts the record.

#include <cstdint>

namespace qdb {

using TQDBFilterRecordFunc = bool (*)(std::uint8_t* Buffer, void* Dataset);

}  // namespace qdb
