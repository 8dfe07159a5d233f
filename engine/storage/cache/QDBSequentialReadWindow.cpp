#include "engine/storage/cache/QDBSequentialReadWindow.h"

#include <algorithm>

namespace qdb {

// A few pages between two stretches (a record page, a small value) still continue the
// pass.
std::int32_t TQDBSequentialReadWindow::PagesFrom(std::int32_t FirstPageNo) {
  const bool continues = FEnd >= 0 && FirstPageNo >= FEnd && FirstPageNo - FEnd < kMinPages;
  FPages = continues ? std::min(FPages * 2, kMaxPages) : kMinPages;
  return FPages;
}

}  // namespace qdb
