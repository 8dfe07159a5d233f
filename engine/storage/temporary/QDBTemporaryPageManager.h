#pragma once
// TQDBTemporaryPageManager: the index pages of a temporary table, and the temporary
// indexes of database-file tables. The first pages, up to a budget of a tenth of the
// free memory when the manager is made, are memory pages held by a
// TQDBMemoryPageManager (changed in place); once that many page numbers were handed
// out, new pages are file pages in a self-deleting temporary page file, page p at
// offset p x 4096, cached like the pages of any store.
//
// File page numbers are never handed out again, and the page file never shrinks; it
// grows to one and a half times the length it needs, so that it is not resized for
// every page. Everything lives in memory when temporary files are disabled.
//
// Memory pages are changed in place, so a cancel keeps a session's pages as a commit
// does (TQDBInPlacePageManager); file pages are written then too, so that a tree never
// links pages of two different moments.

#include <cstdint>
#include <memory>

#include "engine/foundation/containers/QDBBitsArray.h"
#include "engine/foundation/memory/QDBMemoryManager.h"
#include "engine/foundation/streams/QDBFileStream.h"
#include "engine/storage/memory/QDBInPlacePageManager.h"
#include "engine/storage/memory/QDBMemoryPageManager.h"

namespace qdb {

class TQDBTemporaryPageManager : public TQDBInPlacePageManager {
public:
  static constexpr std::int32_t kPageSize = 4096;

  // FreeMemorySize is the free engine memory the page budget is a tenth of.
  explicit TQDBTemporaryPageManager(bool DisableTempFiles,
                                    std::int64_t FreeMemorySize = MemoryManager.GetFreeMemorySize());
  ~TQDBTemporaryPageManager() override;

  // Page numbers below it are memory pages.
  std::int32_t MaxMemoryPageCount() const { return FMaxMemoryPageCount; }
  // One more than the highest page number handed out.
  std::int32_t AllocatedPageCount() const { return FAllocatedPageCount; }
  bool IsPageInUse(std::int32_t PageNo) const;
  // The page file, or nil while every page is a memory page.
  const TQDBFileStream* PageFile() const { return FTempPageFile.get(); }

protected:
  void InternalAddPage(TQDBPage& aPage) override;
  void InternalRemovePage(std::int32_t PageNo) override;
  // 10396 "Page allocation not released" for a page not in use.
  bool InternalReadPage(TQDBPage& aPage) override;
  // 10397 "Page allocation not released" for a page not in use.
  void InternalWritePage(TQDBPage& aPage) override;

private:
  bool IsMemoryPage(std::int32_t PageNo) const { return FDisableTempFiles || PageNo < FMaxMemoryPageCount; }
  void AddFilePage(TQDBPage& aPage);
  void AddMemoryPage(TQDBPage& aPage);
  void MarkInUse(std::int32_t PageNo);
  void CheckInUse(std::int32_t PageNo, std::int32_t ErrorCode) const;
  // The page file, made on first need.
  TQDBFileStream& OpenPageFile();
  void SeekPage(std::int32_t PageNo);

  TQDBBitsArray FAllocatedPageMap;
  std::int32_t FAllocatedPageCount = 0;
  std::unique_ptr<TQDBFileStream> FTempPageFile;
  std::int32_t FMaxMemoryPageCount;
  std::unique_ptr<TQDBMemoryPageManager> FMemoryPageManager;
  bool FDisableTempFiles;
};

}  // namespace qdb
