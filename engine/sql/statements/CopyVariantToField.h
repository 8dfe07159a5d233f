#pragma once
// Writing an engine value into a field of the dataset framework, as the data-change
// statements do.

namespace plat {
class TField;
}

namespace qdb {

class TQDBVariant;

// A null value clears the field; no value at all raises 30359 "Value is Null". Bytes
// and BLOB values go into every BLOB-family field as their bytes, other values as
// their text; bytes fields take byte values whole and text as its bytes; other fields
// take the value in their own type.
void CopyVariantToField(const TQDBVariant* Value, plat::TField& Field);

}  // namespace qdb
