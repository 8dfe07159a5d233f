#pragma once
// Constant name tables that the foundation keeps for the other layers.

#include "engine/foundation/protection/QDBCryptoAlgorithm.h"

namespace qdb {

// Display names of the ciphers, in the order of TQDBCryptoAlgorithm.
extern const char* const CryptoAlgorithmNames[CryptoAlgorithmCount];

// Display names of the page kinds of a database file, in the order of their codes.
constexpr int PageTypeCount = 13;
extern const char* const PageTypeNames[PageTypeCount];

}  // namespace qdb
