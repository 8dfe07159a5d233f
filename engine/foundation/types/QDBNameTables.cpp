/*
 * Defines the display names of ciphers and page kinds as arrays indexed by code.
 */
#include "engine/foundation/types/QDBNameTables.h"

namespace qdb {

const char* const CryptoAlgorithmNames[CryptoAlgorithmCount] = {
    "Rijndael_128", "Rijndael_256", "DES_Single", "DES_Triple", "Blowfish", "Twofish_128", "Twofish_256", "Square",
};

// Position is the page code, so entries must not be reordered; a name left out would leave a null
// pointer at the end.
const char* const PageTypeNames[PageTypeCount] = {
    "Unknown Page",
    "Empty Page",
    "EAM Page",
    "PFS Page",
    "FileSystemDirectory Page",
    "ActiveSessionList Page",
    "TableList Page",
    "TableLocks Page",
    "TableMetaData Page",
    "TableMostUpdated Page",
    "TableRecord Page",
    "TableBlob Page",
    "TableIndex Page",
};

}  // namespace qdb
