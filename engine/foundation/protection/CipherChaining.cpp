#include "engine/foundation/protection/CipherChaining.h"

#include <cstring>

#include "engine/foundation/formats/ByteHelpers.h"

namespace qdb {

namespace {

bool IsMac(TCipherMode Mode) { return Mode == cmCTSMAC || Mode == cmCBCMAC || Mode == cmCFBMAC; }

bool IsByteMode(TCipherMode Mode) { return Mode == cmCFB || Mode == cmOFB || Mode == cmCFBMAC; }

}  // namespace

TCipherChaining::TCipherChaining(const TCipher& Cipher, std::uint8_t* Feedback, std::uint8_t* Work)
    : FCipher(Cipher), FBufSize(Cipher.BufSize()), FFeedback(Feedback), FWork(Work) {}

void TCipherChaining::Encode(TCipherMode Mode, const std::uint8_t* Source, std::uint8_t* Dest, std::int32_t DataSize) {
  Code(Mode, TDirection::Encode, Source, Dest, DataSize);
}

void TCipherChaining::Decode(TCipherMode Mode, const std::uint8_t* Source, std::uint8_t* Dest, std::int32_t DataSize) {
  Code(Mode, TDirection::Decode, Source, Dest, DataSize);
}

void TCipherChaining::Code(TCipherMode Mode, TDirection Direction, const std::uint8_t* Source, std::uint8_t* Dest,
                           std::int32_t DataSize) {
  if (IsByteMode(Mode)) {
    CodeBytes(Mode, Direction, Source, Dest, DataSize);
  } else {
    CodeBlocks(Mode, Direction, Source, Dest, DataSize);
  }
}

void TCipherChaining::CodeBlocks(TCipherMode Mode, TDirection Direction, const std::uint8_t* Source,
                                 std::uint8_t* Dest, std::int32_t DataSize) {
  std::int32_t pos = 0;
  for (; pos + FBufSize <= DataSize; pos += FBufSize) {
    // The MAC modes code both ways alike.
    if (Direction == TDirection::Encode || IsMac(Mode)) {
      EncodeBlock(Mode, Source + pos, Dest + pos);
    } else {
      DecodeBlock(Mode, Source + pos, Dest + pos);
    }
  }
  if (pos < DataSize) CodeTail(Mode, Source + pos, Dest + pos, DataSize - pos);
}

// Every step reads the whole source block before it writes the destination block, so
// the two may be one block.
void TCipherChaining::EncodeBlock(TCipherMode Mode, const std::uint8_t* Source, std::uint8_t* Dest) {
  if (Mode == cmECB) {
    std::memcpy(FWork, Source, FBufSize);
  } else {
    XorBlocks(Source, FFeedback, FBufSize, FWork);
  }
  FCipher.EncryptBlock(FWork);
  switch (Mode) {
    case cmCTS:  // the chaining value is the ciphertext XOR the previous one
    case cmCTSMAC:
      XorBlocks(FWork, FFeedback, FBufSize, FFeedback);
      break;
    case cmCBC:
    case cmCBCMAC:
      std::memcpy(FFeedback, FWork, FBufSize);
      break;
    default:
      break;
  }
  if (!IsMac(Mode)) std::memcpy(Dest, FWork, FBufSize);
}

void TCipherChaining::DecodeBlock(TCipherMode Mode, const std::uint8_t* Source, std::uint8_t* Dest) {
  std::memcpy(FWork, Source, FBufSize);
  FCipher.DecryptBlock(FWork);
  switch (Mode) {
    case cmCTS:
      XorBlocks(FWork, FFeedback, FBufSize, FWork);
      XorBlocks(Source, FFeedback, FBufSize, FFeedback);
      break;
    case cmCBC:
      XorBlocks(FWork, FFeedback, FBufSize, FWork);
      std::memcpy(FFeedback, Source, FBufSize);
      break;
    default:
      break;
  }
  std::memcpy(Dest, FWork, FBufSize);
}

// A last block shorter than BufSize. The MAC modes take it as a block padded with
// zeros, so that every byte of the message counts. The other block modes code it as a
// stream under E(chaining state), which decodes again and keeps the length.
void TCipherChaining::CodeTail(TCipherMode Mode, const std::uint8_t* Source, std::uint8_t* Dest, std::int32_t Size) {
  if (IsMac(Mode)) {
    std::uint8_t padded[TCipher::MaxBufSize] = {};
    std::memcpy(padded, Source, Size);
    EncodeBlock(Mode, padded, padded);
    explicit_bzero(padded, sizeof(padded));
    return;
  }
  EncryptFeedback();
  XorBlocks(Source, FWork, Size, Dest);
  XorBlocks(FWork, FFeedback, FBufSize, FFeedback);
}

void TCipherChaining::CodeBytes(TCipherMode Mode, TDirection Direction, const std::uint8_t* Source,
                                std::uint8_t* Dest, std::int32_t DataSize) {
  for (std::int32_t i = 0; i < DataSize; ++i) {
    EncryptFeedback();
    const std::uint8_t in = Source[i];
    const std::uint8_t out = in ^ FWork[0];
    switch (Mode) {
      case cmCFB:
        ShiftFeedback(Direction == TDirection::Encode ? out : in);
        break;
      case cmOFB:
        ShiftFeedback(FWork[0]);
        break;
      default:  // cmCFBMAC: the destination stays untouched
        ShiftFeedback(out);
        continue;
    }
    Dest[i] = out;
  }
}

void TCipherChaining::EncryptFeedback() {
  std::memcpy(FWork, FFeedback, FBufSize);
  FCipher.EncryptBlock(FWork);
}

void TCipherChaining::ShiftFeedback(std::uint8_t Byte) {
  std::memmove(FFeedback, FFeedback + 1, FBufSize - 1);
  FFeedback[FBufSize - 1] = Byte;
}

}  // namespace qdb
