#include "engine/storage/disk/QDBFreeSpaceLayout.h"

namespace qdb {

TQDBFreeSpaceLayout::TQDBFreeSpaceLayout(std::int32_t PageDataSize, std::int32_t PageCountInExtent)
    : FPageCountInExtent(PageCountInExtent),
      FPFSPagesAddressed(std::int64_t(PageDataSize) * 8),
      FEAMExtentsAddressed(std::int64_t(PageDataSize) * 4),
      FEAMPagesAddressed(FEAMExtentsAddressed * PageCountInExtent) {}

bool TQDBFreeSpaceLayout::IsSystemPage(std::int64_t PageNo) const {
  if (PageNo % FPFSPagesAddressed == 0 || PageNo % FEAMPagesAddressed == 0) return true;
  // The EAM page that follows a PFS page at the start of its group.
  const std::int64_t before = PageNo - 1;
  return before >= 0 && before % FPFSPagesAddressed == 0 && before % FEAMPagesAddressed == 0;
}

std::int32_t TQDBFreeSpaceLayout::EAMPageNo(std::int64_t EAMIndex) const {
  const std::int64_t groupStart = EAMIndex * FEAMPagesAddressed;
  return std::int32_t(groupStart % FPFSPagesAddressed == 0 ? groupStart + 1 : groupStart);
}

}  // namespace qdb
