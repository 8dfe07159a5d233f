/*
 * Lets a hash object act as a link in a protection chain and gives one-call digests of memory,
 * text, streams and files. Coding runs BeginCoding, then CodeBlock for the data, then EndCoding,
 * all sharing the digest that a derived class keeps behind DigestKey. For paCalc the hash only
 * reads the data into that digest; for the other actions CodePieces changes the buffer with it.
 */
#include "engine/foundation/protection/Hash.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/formats/ByteHelpers.h"
#include "engine/foundation/protection/ProtectionWipe.h"
#include "engine/foundation/formats/StringFormat.h"
#include "engine/foundation/formats/StringFormatRegistry.h"

namespace qdb {

// The digests that the hash classes return from GetSelfTestData belong to exactly these bytes, so
// a changed byte here makes SelfTest fail.
const std::uint8_t SelfTestBlock[32] = {
    0x30, 0x44, 0xED, 0x6E, 0x45, 0xA4, 0x96, 0xF5, 0xF6, 0x35, 0xA2, 0xEB, 0x3D, 0x1A, 0x5D, 0xD6,
    0xCB, 0x1D, 0x09, 0x82, 0x2D, 0xBD, 0xF5, 0x60, 0xC2, 0xB8, 0x58, 0xA1, 0x91, 0xF9, 0x81, 0xB1,
};

std::string THash::DigestStr(std::int32_t Format) { return BytesToFormat(DigestKey(), DigestKeySize(), Format); }

void THash::BeginCoding(TPAction Action) {
  Init();
  // The random bytes must go in after Init, which resets the digest; they make wiping equal data
  // twice leave different output.
  if (Action == paWipe) XorRandomBytes(DigestKey(), static_cast<std::size_t>(DigestKeySize()));
  TProtection::BeginCoding(Action);
}

void THash::EndCoding(TPAction Action) {
  TProtection::EndCoding(Action);
  // After paCalc the digest must survive for DigestStr; after the other actions Init clears the
  // running digest.
  if (Action == paCalc) {
    Done();
  } else {
    Init();
  }
}

void THash::CodeBlock(void* Buffer, std::int32_t Size, TPAction Action) {
  // The chained object codes first except on decoding, where it goes last, so decoding undoes the
  // encoding steps in reverse order.
  if (Action != paDecode) TProtection::CodeBlock(Buffer, Size, Action);
  if (Actions().Contains(Action) && Buffer != nullptr) {
    if (Action == paCalc) {
      Calc(Buffer, Size);
    } else {
      CodePieces(static_cast<std::uint8_t*>(Buffer), Size, Action);
    }
  }
  if (Action == paDecode) TProtection::CodeBlock(Buffer, Size, Action);
}

void THash::CodePieces(std::uint8_t* Buffer, std::int32_t Size, TPAction Action) {
  const std::int32_t pieceSize = DigestKeySize();
  if (pieceSize <= 0) return;
  // Encoding feeds the hash its own digest; a copy keeps Calc from reading a digest
  // that it is changing.
  std::vector<std::uint8_t> previous(static_cast<std::size_t>(pieceSize));
  // No Init runs between pieces, so each digest depends on the ones before it. With a 16-byte
  // digest, 40 bytes go as 16, 16 and 8, the last using only the first 8 digest bytes.
  for (std::int32_t pos = 0; pos < Size; pos += pieceSize) {
    const std::int32_t len = std::min(pieceSize, Size - pos);
    std::uint8_t* piece = Buffer + pos;
    if (Action == paScramble || Action == paWipe) {
      Calc(piece, len);
      Done();
      std::memcpy(piece, DigestKey(), static_cast<std::size_t>(len));
    } else {
      std::memcpy(previous.data(), DigestKey(), previous.size());
      Calc(previous.data(), pieceSize);
      Done();
      // The digest sequence takes nothing from the data, so the same XOR both encodes and decodes.
      XorBlocks(piece, DigestKey(), len, piece);
    }
  }
  explicit_bzero(previous.data(), previous.size());
}

std::string THash::CalcBuffer(THashClass HashClass, const void* Buffer, std::int32_t BufferSize,
                              std::shared_ptr<TProtection> Protection, std::int32_t Format) {
  // The chain may code the data in place, so it codes a copy.
  std::string data(static_cast<const char*>(Buffer), static_cast<std::size_t>(std::max(BufferSize, 0)));
  std::shared_ptr<THash> hash = HashClass(std::move(Protection));
  hash->CodeBuffer(data.data(), static_cast<std::int32_t>(data.size()), paCalc);
  explicit_bzero(data.data(), data.size());
  return hash->DigestStr(Format);
}

std::string THash::CalcString(THashClass HashClass, std::string_view Data, std::shared_ptr<TProtection> Protection,
                              std::int32_t Format) {
  return CalcBuffer(HashClass, Data.data(), static_cast<std::int32_t>(Data.size()), std::move(Protection), Format);
}

std::string THash::CalcStream(THashClass HashClass, plat::TStream& Stream, std::int64_t StreamSize,
                              std::shared_ptr<TProtection> Protection, std::int32_t Format) {
  std::shared_ptr<THash> hash = HashClass(std::move(Protection));
  hash->CodeStream(&Stream, nullptr, StreamSize, paCalc);
  return hash->DigestStr(Format);
}

std::string THash::CalcFile(THashClass HashClass, const std::string& FileName, std::shared_ptr<TProtection> Protection,
                            std::int32_t Format) {
  std::shared_ptr<THash> hash = HashClass(std::move(Protection));
  hash->CodeFile(FileName, std::string(), paCalc);
  return hash->DigestStr(Format);
}

bool THash::SelfTest(THashClass HashClass) {
  // No chain is passed, since one could change the block before it is hashed.
  return CalcBuffer(HashClass, SelfTestBlock, sizeof(SelfTestBlock), nullptr, fmtCOPY) ==
         HashClass(nullptr)->GetSelfTestData();
}

}  // namespace qdb
