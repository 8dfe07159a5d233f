/*
 * Copies a parsed column definition onto a table's field definition, touching besides the name
 * only the values the statement gave, so that Dest keeps its earlier settings for the rest.
 */
#include "engine/sql/statements/QDBSQLFieldDef.h"

namespace qdb {

namespace {

template <class T, class U>
void CopyGiven(const std::optional<T>& Source, U& Dest) {
  if (Source) Dest = *Source;
}

// Variants are not held in an optional, so a flag beside each one tells whether it was given.
void CopyGivenValue(bool Given, const TQDBVariant& Source, TQDBVariant& Dest) {
  if (Given) Dest.Assign(Source, true);
}

}  // namespace

void CopySQLFieldDef(const TSQLFieldDef& Source, TQDBAdvFieldDef& Dest) {
  Dest.Name = Source.FieldName;
  CopyGiven(Source.FieldType, Dest.DataType);
  CopyGiven(Source.Length, Dest.Size);
  CopyGiven(Source.Required, Dest.Required);
  CopyGiven(Source.AutoincIncrement, Dest.AutoincIncrement);
  // The parsed last value becomes the definition's initial value; the two sides name it
  // differently.
  CopyGiven(Source.AutoincLastValue, Dest.AutoincInitialValue);
  CopyGiven(Source.AutoincMinValue, Dest.AutoincMinValue);
  CopyGiven(Source.AutoincMaxValue, Dest.AutoincMaxValue);
  CopyGiven(Source.AutoincCycled, Dest.AutoincCycled);
  CopyGiven(Source.BlobBlockSize, Dest.BLOBBlockSize);
  CopyGiven(Source.BlobCompressionAlgorithm, Dest.BLOBCompressionAlgorithm);
  CopyGiven(Source.BlobCompressionMode, Dest.BLOBCompressionMode);
  CopyGivenValue(Source.newDefaultValue, Source.DefaultValue, Dest.DefaultValue());
  CopyGivenValue(Source.newMinValue, Source.MinValue, Dest.MinValue());
  CopyGivenValue(Source.newMaxValue, Source.MaxValue, Dest.MaxValue());
}

}  // namespace qdb
