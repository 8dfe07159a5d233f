/*
 * Copies a column declaration member by member, because the class deletes its copy constructor and
 * assignment operator. A setting added to the class has to be added here too, or copies silently
 * keep their old value.
 */
#include "engine/components/definitions/QDBAdvFieldDef.h"

namespace qdb {

void TQDBAdvFieldDef::Assign(const TQDBAdvFieldDef& Source) {
  Name = Source.Name;
  ObjectID = Source.ObjectID;
  DataType = Source.DataType;
  Required = Source.Required;
  Size = Source.Size;
  // The three values are copied into holders this definition owns.
  FDefaultValue.Assign(Source.FDefaultValue, true);
  FMinValue.Assign(Source.FMinValue, true);
  FMaxValue.Assign(Source.FMaxValue, true);
  AutoincIncrement = Source.AutoincIncrement;
  AutoincInitialValue = Source.AutoincInitialValue;
  AutoincMinValue = Source.AutoincMinValue;
  AutoincMaxValue = Source.AutoincMaxValue;
  AutoincCycled = Source.AutoincCycled;
  BLOBCompressionAlgorithm = Source.BLOBCompressionAlgorithm;
  BLOBCompressionMode = Source.BLOBCompressionMode;
  BLOBBlockSize = Source.BLOBBlockSize;
}

}  // namespace qdb
