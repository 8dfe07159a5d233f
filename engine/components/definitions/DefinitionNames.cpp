/*
 * Compares two names through the platform collator; a result of zero means equal.
 */
#include "engine/components/definitions/DefinitionNames.h"

#include "platform/text/Collator.h"

namespace qdb {

bool SameNameInLocale(std::string_view A, std::string_view B) {
  return plat::Collator::Instance().Compare(A, B, true) == 0;
}

}  // namespace qdb
