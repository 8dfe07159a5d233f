#include "engine/storage/disk/QDBFreeSpaceLayout.h"

namespace qdb {

TQDBFreeSpaceLayout::TQDBFreeSpaceLayout(std::int32_t PageDataSize, std::int32_t PageCountInExtent)
    : FPageCountInExtent(PageCountInExtent),
      FPFSPagesAddressed(std::int64_t(PageDataSize) * 8),
      FEAMExtentsAddressed(std::int64_t(PageDataSize) * 4),
      FEAMPagesAddressed(FEAMExtentsAddressed * PageCountInExtent) {}

// Every page a cursor reads is checked here: two divisions, not more.
bool TQDBFreeSpaceLayout::IsSystemPage(std::int64_t PageNo) const {
  const std::int64_t inPFSGroup = PageNo % FPFSPagesAddressed;
  if (inPFSGroup == 0) return true;
  // An EAM page starts its group, or follows the PFS page that starts it.
  const std::int64_t inEAMGroup = PageNo % FEAMPagesAddressed;
  return inEAMGroup == 0 || (inPFSGroup == 1 && inEAMGroup == 1);
}

std::int32_t TQDBFreeSpaceLayout::EAMPageNo(std::int64_t EAMIndex) const {
  const std::int64_t groupStart = EAMIndex * FEAMPagesAddressed;
  return std::int32_t(groupStart % FPFSPagesAddressed == 0 ? groupStart + 1 : groupStart);
}

}  // namespace qdb
