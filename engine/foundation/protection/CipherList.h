#pragma once
// The process-wide list of cipher classes, for choosers that offer ciphers by name.
// Each entry is the text "name=description" with its class; the list starts with
// TCipher_Rijndael. The engine itself names its cipher classes directly.

#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/protection/Cipher.h"

namespace qdb {

struct TCipherListEntry {
  std::string Text;  // "name=description"
  TCipherClass Class;
};

// Lists CipherClass, or replaces the text of a class already listed. A blank Name
// stands for the class name without its leading "T" and everything up to its first
// "_" ("TCipher_Rijndael" gives "Rijndael").
void RegisterCipher(TCipherClass CipherClass, std::string_view Name, std::string_view Description);

// A copy of the list, in the order of registration.
std::vector<TCipherListEntry> CipherList();

}  // namespace qdb
