#pragma once
// TQDBDiskPageHeader: the 40 bytes at the start of every page of a database file. It
// is never encrypted. Its default values are those of a freshly formatted page.

#include <cstdint>

#include "engine/foundation/protection/QDBCryptoAlgorithm.h"
#include "engine/storage/file/QDBPageItemID.h"
#include "engine/storage/file/QDBPageType.h"

namespace qdb {

constexpr std::int32_t kDiskPageHeaderSize = 40;
constexpr std::int32_t kPageSignatureSize = 4;

// Offsets of the fields that are read and written in place.
constexpr std::int32_t kPageStateOffset = 4;
constexpr std::int32_t kPageTypeOffset = 8;
constexpr std::int32_t kPageNextPageNoOffset = 10;
constexpr std::int32_t kPageCRC32Offset = 14;
constexpr std::int32_t kPageCipherOffset = 20;
constexpr std::int32_t kPageObjectIDOffset = 22;

// States of a page: new pages get a random state below kPageStateRandomRange; every
// write advances the state and wraps from kPageStateWrap to 0; kRemovedPageState marks
// a removed page, and in memory a page that could not be read.
constexpr std::int32_t kPageStateRandomRange = 0x3FFFFFFF;
constexpr std::int32_t kPageStateWrap = 0x7FFFFFFD;
constexpr std::int32_t kRemovedPageState = 0x7FFFFFFF;

struct TQDBDiskPageHeader {
  // "QDBP" on pages the engine formats, "QDB1" on an empty page; never checked.
  char Signature[kPageSignatureSize] = {'Q', 'D', 'B', 'P'};
  std::int32_t State = 0;
  std::uint16_t PageType = ptUnknown;
  // The next page of the chain this page belongs to; -1 for none.
  std::int32_t NextPageNo = -1;
  // CalcCRC32 of the plain data part of an encrypted page; 0 otherwise.
  std::uint32_t CRC32 = 0;
  std::uint8_t CRCType = 0;
  std::uint8_t HashType = 0;
  TQDBCryptoAlgorithm Cipherype = craRijndael_128;  // the cipher of the data part
  std::uint8_t MACType = 0;
  // The object that owns the page (the table on table pages); -1 for none.
  std::int32_t ObjectID = -1;
  TQDBPageItemID RecordID;
  std::uint8_t Reserved[8] = {};

  void LoadFrom(const std::uint8_t* Bytes);
  void SaveTo(std::uint8_t* Bytes) const;
  // Writes every field but the reserved bytes.
  void SaveFieldsTo(std::uint8_t* Bytes) const;
};

// Formats the header at Bytes as a fresh page's; the reserved bytes stay as they are.
void InitPageHeader(std::uint8_t* Bytes);

// The fields of a page header in a page buffer.
std::int32_t GetPageState(const std::uint8_t* Header);
void SetPageState(std::uint8_t* Header, std::int32_t State);
std::uint16_t GetPageType(const std::uint8_t* Header);
void SetPageType(std::uint8_t* Header, std::uint16_t PageType);
std::int32_t GetNextPageNo(const std::uint8_t* Header);
void SetNextPageNo(std::uint8_t* Header, std::int32_t NextPageNo);
std::int32_t GetPageObjectID(const std::uint8_t* Header);
void SetPageObjectID(std::uint8_t* Header, std::int32_t ObjectID);
std::uint32_t GetPageCRC32(const std::uint8_t* Header);
void SetPageCRC32(std::uint8_t* Header, std::uint32_t CRC32);
TQDBCryptoAlgorithm GetPageCipher(const std::uint8_t* Header);
void SetPageCipher(std::uint8_t* Header, TQDBCryptoAlgorithm Cipher);

}  // namespace qdb
