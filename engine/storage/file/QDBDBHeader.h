#pragma once
// TQDBDBHeader: the first record of a database file (76 bytes). Its default values
// are those a new file is written with.

#include <cstdint>

#include "engine/storage/file/QDBFileLayout.h"

namespace qdb {

constexpr std::int64_t kSignatureSize = 16;
// The file signature, without a terminator in the file.
constexpr char kDBSignature[kSignatureSize + 1] = "QUILLSTOREDBFILE";
constexpr double kDBVersion = 6.2;

// WriteChangesState: a commit is writing pages, or the file is consistent.
constexpr std::uint8_t kWriteChangesInProgress = 1;
constexpr std::uint8_t kWriteChangesDone = 2;
// Where the WriteChangesState byte lies in the stored header.
constexpr std::int64_t kWriteChangesStateOffset = 42;
// The Encrypted byte of an encrypted file; any nonzero value counts as encrypted.
constexpr std::uint8_t kEncryptedMark = 0xFF;

struct TQDBDBHeader {
  char Signature[kSignatureSize] = {'Q', 'U', 'I', 'L', 'L', 'S', 'T', 'O', 'R', 'E', 'D', 'B', 'F', 'I', 'L', 'E'};
  std::int16_t HeaderSize = kDBHeaderSize;
  double Version = kDBVersion;
  std::uint16_t PageSize = 0;
  std::uint16_t PageCountInExtent = 0;
  std::int32_t TotalPageCount = 0;
  // The highest used page that is no free-space page; -1 when none.
  std::int32_t LastUsedPageNo = -1;
  // The commit counter: one up at the end of every commit.
  std::int32_t State = 0;
  std::uint8_t WriteChangesState = kWriteChangesDone;
  std::uint8_t Encrypted = 0;
  std::uint8_t Reserved[32] = {};

  // From and to the 76 stored bytes.
  void LoadFrom(const std::uint8_t* Bytes);
  void SaveTo(std::uint8_t* Bytes) const;

  bool IsEncrypted() const { return Encrypted != 0; }
};

// Whether Count bytes begin with the signature and a HeaderSize of 76: where a
// database header starts.
bool IsDBHeaderStart(const std::uint8_t* Bytes, std::int64_t Count);

// Whether the sizes and counts are those a sound file can have: a header no shorter
// than its record, pages with a data part, extents with pages, counts inside the file.
// The arithmetic of pages and maps takes no other.
bool HeaderRecordsSound(const TQDBDBHeader& Header);
// Whether two headers describe files of one format: signature, record size, version,
// page size, extent, encryption and the reserved bytes are the same.
bool IsSameFileFormat(const TQDBDBHeader& A, const TQDBDBHeader& B);

// Whether an opened file must be repaired: a commit was cut off after it marked the
// header (or the mark is damaged), or the file is of a format older than 2.99.
bool IsRepairNeeded(const TQDBDBHeader& Header);

}  // namespace qdb
