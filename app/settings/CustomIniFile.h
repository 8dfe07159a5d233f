#pragma once
// TCustomIniFile: what the settings read and write through, whether the store is the
// settings file or the older settings store. Values are text; numbers and Booleans
// are read from it by one rule for both stores.

#include <string>

namespace larderix {

// A number as the settings read it: an optional sign and decimal digits, or
// hexadecimal digits after "$" or "0x", the value within 32 bits (hexadecimal up to
// FFFFFFFF, taken as its 32-bit pattern). False for anything else.
bool TryReadIniInteger(const std::string& Text, int& Value);

class TCustomIniFile {
public:
  virtual ~TCustomIniFile() = default;

  // The value of Ident in Section, or Default when there is none.
  virtual std::string ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const = 0;
  virtual void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) = 0;

  // Default also for a value that is not a number.
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) const;
  // A number other than 0 is True; Default for a value that is not a number.
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
  // "1" or "0".
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
};

}  // namespace larderix
