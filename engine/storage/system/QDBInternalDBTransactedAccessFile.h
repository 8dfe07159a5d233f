#pragma once
// TQDBInternalDBTransactedAccessFile: an internal file read and written through the
// page cache of a session, so that its changes are part of that session's commit. Its
// content may be stored compressed; the file header then holds both sizes and the
// algorithm. The chain always has exactly the pages its stored size needs: growing
// links new pages at its end, shrinking releases the pages behind the last one still
// needed, so that no page drops out of reach.
//
// Stored numbers are checked before they are used: a file header out of range or a
// chain shorter than its stored size raises 30388, a link that loops or names no page
// 20300, a page of another type 20153 (from the cache), and memory is sized only for
// content whose pages were found.

#include <cstdint>
#include <vector>

#include "engine/foundation/compression/QDBCompression.h"
#include "engine/storage/system/QDBInternalFileHeader.h"

namespace qdb {

class TQDBDiskPageManager;
class TQDBPage;

// The content a file's stored bytes were last decompressed to, kept by the caller
// from one reading to the next.
struct TQDBDecompressedContent {
  TQDBInternalFileHeader Header;
  std::vector<std::uint8_t> Stored;
  std::vector<std::uint8_t> Content;
};

class TQDBInternalDBTransactedAccessFile {
public:
  TQDBInternalDBTransactedAccessFile(TQDBDiskPageManager& PageManager, std::uint16_t PageTypeID);

  TQDBDiskPageManager& PageManager() const { return LPageManager; }
  // -1 while no file is open.
  std::int32_t StartPageNo() const { return FStartPageNo; }

  // A one-page empty file of the session: 30383 when a file is open.
  void CreateFile(std::int32_t SessionID);
  // Releases every page of the chain at the session's commit; StartPageNo -1 deletes
  // the open file. A damaged chain raises before any page is released.
  void DeleteFile(std::int32_t SessionID, std::int32_t StartPageNo);
  // Nothing is read; -1 keeps the file as it is.
  void OpenFile(std::int32_t StartPageNo);
  // Formats the start page of a damaged file afresh as an empty file of this type,
  // whatever its type and CRC; 20301 on a closed file.
  void InitFileHeader(std::int32_t SessionID);

  // Makes the chain as long as NewSize stored bytes need and stores the sizes; gives
  // the chain's pages in order, for the write that fills them.
  std::vector<std::int32_t> SetFileSize(std::int32_t SessionID, std::int32_t NewSize, std::int32_t DecompressedSize,
                   TQDBCompressionAlgorithm CompressionAlgorithm);
  // The file header, checked; FileWasChanged tells whether the start page was read
  // again from the file for this request.
  TQDBInternalFileHeader GetFileSize(std::int32_t SessionID, bool& FileWasChanged, bool SynchronizeAllowed);
  // The uncompressed size.
  std::int32_t GetSize(std::int32_t SessionID);

  // The first Count bytes of the uncompressed content: 30387 when it is shorter.
  void ReadFile(std::int32_t SessionID, void* Buffer, std::int32_t Count, bool SynchronizeAllowed);
  // The whole uncompressed content.
  std::vector<std::uint8_t> ReadContent(std::int32_t SessionID, bool SynchronizeAllowed);
  // The same, through Last: stored bytes and sizes equal to Last's give Last's content
  // without decompressing them again; other ones become Last's.
  const std::vector<std::uint8_t>& ReadContent(std::int32_t SessionID, bool SynchronizeAllowed,
                                               TQDBDecompressedContent& Last);
  // Replaces the content with Count bytes, compressed unless Algorithm is acaNone
  // (20187 when compression fails, and the file stays as it was).
  void WriteFile(std::int32_t SessionID, const void* Buffer, std::int32_t Count, TQDBCompressionAlgorithm Algorithm,
                 std::uint8_t CompressionMode);

  // Whether the session changed the file and has neither committed nor cancelled the
  // change: until then its reads give what it wrote, whatever other sessions do.
  bool HasUncommittedChange(std::int32_t SessionID) const;

  // The first byte of the start page as the file's lock.
  bool LockFile();
  bool UnlockFile();

private:
  // 30389 on a closed file.
  void CheckOpened(const char* OperationName) const;
  std::int32_t PageDataSize() const;
  std::int32_t ReadNextPageNo(std::int32_t SessionID, std::int32_t PageNo, bool SynchronizeAllowed);
  // The chain from the start page, at most MaxPages pages; the whole chain for -1.
  std::vector<std::int32_t> ChainPages(std::int32_t SessionID, std::int32_t MaxPages, bool SynchronizeAllowed);
  // The pages that hold the first Count stored bytes: 30388 when the chain is shorter.
  std::vector<std::int32_t> ContentPages(std::int32_t SessionID, std::int32_t Count, std::int32_t StoredSize,
                                         bool SynchronizeAllowed);
  // Copies Count stored bytes from or to the chain pages; a write stores Header too.
  void CopyFromPages(std::int32_t SessionID, const std::vector<std::int32_t>& Pages, std::uint8_t* Into,
                     std::int32_t Count, bool SynchronizeAllowed);
  void CopyToPages(std::int32_t SessionID, const std::vector<std::int32_t>& Pages, const TQDBInternalFileHeader& Header,
                   const std::uint8_t* From, std::int32_t Count);
  // Count stored bytes from Offset on one page, which becomes dirty.
  static void FillPage(TQDBPage& Page, std::int32_t Offset, const std::uint8_t* From, std::int32_t Count);
  // Writes Header and Count stored bytes in one visit of the start page when the chain
  // is that page alone and stays so; false, with nothing written, otherwise.
  bool WriteLoneStartPage(std::int32_t SessionID, const TQDBInternalFileHeader& Header, const std::uint8_t* From,
                          std::int32_t Count);
  // Makes the chain as long as NewSize stored bytes need: its pages in order.
  std::vector<std::int32_t> ResizeChain(std::int32_t SessionID, std::int32_t NewSize);
  static TQDBInternalFileHeader HeaderOf(std::int32_t StoredSize, std::int32_t DecompressedSize,
                                         TQDBCompressionAlgorithm CompressionAlgorithm);
  void LinkPage(std::int32_t SessionID, std::int32_t PageNo, std::int32_t NextPageNo);
  // The stored content decompressed to its uncompressed size: 20189 when it does not.
  std::vector<std::uint8_t> ReadDecompressed(std::int32_t SessionID, const TQDBInternalFileHeader& Header,
                                             bool SynchronizeAllowed);
  static std::vector<std::uint8_t> Decompress(const TQDBInternalFileHeader& Header,
                                              const std::vector<std::uint8_t>& Stored);
  // The header's stored bytes, as they lie in the chain.
  std::vector<std::uint8_t> ReadStored(std::int32_t SessionID, const TQDBInternalFileHeader& Header,
                                       bool SynchronizeAllowed);

  TQDBDiskPageManager& LPageManager;
  std::int32_t FStartPageNo = -1;
  std::uint16_t FPageTypeID;
};

}  // namespace qdb
