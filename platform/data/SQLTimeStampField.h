/*
 * Gives date-time, text and variant access to a field through its stored stamp. Reads start at
 * AsSQLTimeStamp, and writes end in SetAsSQLTimeStamp.
 */
#pragma once
// TSQLTimeStampField (ftTimeStamp): a 16-byte TSQLTimeStamp, which the dataset may
// keep in its own form (DataConvert).

#include "platform/data/Field.h"
#include "platform/data/SQLTimeStamp.h"

namespace plat {

class TSQLTimeStampField : public TField {
public:
  explicit TSQLTimeStampField(TComponent* AOwner) : TField(AOwner, ftTimeStamp) {}

  int DataSize() const override { return sizeof(TSQLTimeStamp); }

  TSQLTimeStamp AsSQLTimeStamp() const;
  // The false matches the flag AsSQLTimeStamp passes to GetData; change both together, so that a
  // stamp is read in the form it was written.
  void SetAsSQLTimeStamp(const TSQLTimeStamp& Value) { SetData(&Value, false); }
  // A null field reads as 0, because its all-zero stamp converts to 0.
  TDateTime AsDateTime() const override { return SQLTimeStampToDateTime(AsSQLTimeStamp()); }
  void SetAsDateTime(TDateTime Value) override { SetAsSQLTimeStamp(DateTimeToSQLTimeStamp(Value)); }
  std::string AsString() const override;
  void SetAsString(const std::string& Value) override;

protected:
  TVariant GetAsVariant() const override { return TVariant::FromDate(AsDateTime()); }
  void SetVarValue(const TVariant& Value) override;
};

}  // namespace plat
