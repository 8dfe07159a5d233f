#pragma once
// TQDBFreeSpaceLayout: where the free-space maps of a database file lie and which of
// their bits describe a page. With D data bytes per page and E pages per extent:
//
//   P = 8 D pages per PFS page. PFS page i is page i P; it has one bit per page of
//       pages i P .. (i + 1) P - 1, least significant bit first; 1 means used.
//   X = 4 D extents per EAM page, G = X E pages per EAM page. EAM page k is page k G,
//       or k G + 1 when k G is a PFS page; it has two bits per extent of pages
//       k G .. (k + 1) G - 1, least significant pair first: 3 when every page of the
//       extent is used, 1 when the extent has a free page, 0 never written.
//
// The arithmetic runs in 64 bits: G exceeds 32 bits for large pages and extents.

#include <cstdint>

namespace qdb {

class TQDBFreeSpaceLayout {
public:
  TQDBFreeSpaceLayout(std::int32_t PageDataSize, std::int32_t PageCountInExtent);

  std::int64_t PageCountInExtent() const { return FPageCountInExtent; }
  std::int64_t PFSPagesAddressed() const { return FPFSPagesAddressed; }
  std::int64_t EAMExtentsAddressed() const { return FEAMExtentsAddressed; }
  std::int64_t EAMPagesAddressed() const { return FEAMPagesAddressed; }

  // A PFS or an EAM page.
  bool IsSystemPage(std::int64_t PageNo) const;

  std::int32_t PFSIndexOf(std::int64_t PageNo) const { return std::int32_t(PageNo / FPFSPagesAddressed); }
  std::int32_t PFSPageNo(std::int64_t PFSIndex) const { return std::int32_t(PFSIndex * FPFSPagesAddressed); }
  std::int32_t EAMIndexOf(std::int64_t PageNo) const { return std::int32_t(PageNo / FEAMPagesAddressed); }
  std::int32_t EAMPageNo(std::int64_t EAMIndex) const;
  std::int64_t ExtentOf(std::int64_t PageNo) const { return PageNo / FPageCountInExtent; }

  // The data byte of a page's bit in its PFS page, and the bit.
  std::int32_t PFSByteOf(std::int64_t PageNo) const { return std::int32_t(PageNo % FPFSPagesAddressed / 8); }
  std::uint8_t PFSMaskOf(std::int64_t PageNo) const { return std::uint8_t(1u << (PageNo % FPFSPagesAddressed % 8)); }
  // The data byte of an extent's field in its EAM page, and the field's lowest bit.
  std::int32_t EAMByteOf(std::int64_t Extent) const { return std::int32_t(Extent % FEAMExtentsAddressed / 4); }
  int EAMShiftOf(std::int64_t Extent) const { return int(2 * (Extent % FEAMExtentsAddressed % 4)); }

private:
  std::int64_t FPageCountInExtent;
  std::int64_t FPFSPagesAddressed;
  std::int64_t FEAMExtentsAddressed;
  std::int64_t FEAMPagesAddressed;
};

}  // namespace qdb
