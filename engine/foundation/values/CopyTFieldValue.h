#pragma once
// Copying the current value of one dataset field into another, for the record copies
// of the dataset and SQL layers. Pairs the plain assignment would get wrong take their
// own path: var-bytes, 64-bit integers, wide memos, BLOBs (a picture header in front
// of the source's bytes is dropped) and wide text into or out of a BLOB. Errors of the
// fields and their datasets pass through; the BLOB streams are freed on every path.

namespace plat {
class TField;
}

namespace qdb {

void CopyTFieldValue(const plat::TField& Source, plat::TField& Dest);

}  // namespace qdb
