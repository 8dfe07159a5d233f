#pragma once
// TCipherChaining: one run of a chaining mode over a keyed cipher. It advances the
// chaining state (Feedback) it is given and uses Work as its scratch block, both
// BufSize bytes, so a keyed cipher can code with a state that is not its own.

#include <cstdint>

#include "engine/foundation/protection/Cipher.h"

namespace qdb {

class TCipherChaining {
public:
  TCipherChaining(const TCipher& Cipher, std::uint8_t* Feedback, std::uint8_t* Work);

  // Code DataSize bytes (nothing for 0 or less); Source and Dest may be one buffer.
  // A buffer of any length is coded to the same length.
  void Encode(TCipherMode Mode, const std::uint8_t* Source, std::uint8_t* Dest, std::int32_t DataSize);
  void Decode(TCipherMode Mode, const std::uint8_t* Source, std::uint8_t* Dest, std::int32_t DataSize);

private:
  enum class TDirection { Encode, Decode };

  void Code(TCipherMode Mode, TDirection Direction, const std::uint8_t* Source, std::uint8_t* Dest,
            std::int32_t DataSize);
  void CodeBlocks(TCipherMode Mode, TDirection Direction, const std::uint8_t* Source, std::uint8_t* Dest,
                  std::int32_t DataSize);
  void EncodeBlock(TCipherMode Mode, const std::uint8_t* Source, std::uint8_t* Dest);
  void DecodeBlock(TCipherMode Mode, const std::uint8_t* Source, std::uint8_t* Dest);
  void CodeTail(TCipherMode Mode, const std::uint8_t* Source, std::uint8_t* Dest, std::int32_t Size);
  void CodeBytes(TCipherMode Mode, TDirection Direction, const std::uint8_t* Source, std::uint8_t* Dest,
                 std::int32_t DataSize);
  // Work := E(Feedback).
  void EncryptFeedback();
  // Shifts the chaining state left by one byte and appends Byte.
  void ShiftFeedback(std::uint8_t Byte);

  const TCipher& FCipher;
  const std::int32_t FBufSize;
  std::uint8_t* FFeedback;
  std::uint8_t* FWork;
};

}  // namespace qdb
