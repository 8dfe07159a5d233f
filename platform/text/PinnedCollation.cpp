/*
 * Opens ICU's root collation with fixed attributes and ends the process with a message on stderr
 * if that fails, so callers get a usable collator without checking.
 */
#include "platform/text/PinnedCollation.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace plat {

UCollator* OpenPinnedCollation(UColAttributeValue Strength) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("", &status);
  const std::pair<UColAttribute, UColAttributeValue> attributes[] = {
      {UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE},
      {UCOL_STRENGTH, Strength},
      {UCOL_NORMALIZATION_MODE, UCOL_OFF},
      {UCOL_FRENCH_COLLATION, UCOL_OFF},
      {UCOL_CASE_FIRST, UCOL_OFF},
      {UCOL_CASE_LEVEL, UCOL_OFF},
      {UCOL_NUMERIC_COLLATION, UCOL_OFF},
  };
  // ICU calls return at once when status already holds a failure, so a failed open makes these
  // calls do nothing and the single check below covers every step.
  for (const auto& [attribute, value] : attributes) ucol_setAttribute(collator, attribute, value, &status);
  if (U_FAILURE(status)) CollationUnavailable(status);
  return collator;
}

void CollationUnavailable(UErrorCode Status) {
  std::fprintf(stderr, "ICU root collation unavailable: %s\n", u_errorName(Status));
  std::abort();
}

}  // namespace plat
