#pragma once
// The errors of the zlib and bzip2 routines of buffer compression. They never leave
// CompressBuffer and DecompressBuffer, which turn every failure into a False result.

#include <initializer_list>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

namespace qdb {

class EZlibError : public plat::Exception {
public:
  using Exception::Exception;
};

// A zlib call returned a negative result while compressing.
class ECompressionError : public EZlibError {
public:
  ECompressionError() : EZlibError("error") {}
};

class EBZip2Error : public plat::Exception {
public:
  using Exception::Exception;
};

// A bzip2 call returned the negative Result.
class EBZCompressionError : public EBZip2Error {
public:
  explicit EBZCompressionError(int Result) : EBZip2Error(plat::Format("error %d", {Result})) {}
};

class EBZDecompressionError : public EBZip2Error {
public:
  explicit EBZDecompressionError(int Result) : EBZip2Error(plat::Format("error %d", {Result})) {}
};

}  // namespace qdb
