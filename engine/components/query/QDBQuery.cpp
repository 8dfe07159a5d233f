#include "engine/components/query/QDBQuery.h"

#include "engine/components/query/QDBQueryProcessor.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "engine/foundation/values/QDBVariant.h"
#include "platform/data/DataSource.h"
#include "platform/data/DatabaseError.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/text/CodePage.h"

namespace qdb {

namespace {

// A colon in double quotes is quoted text, never a parameter: it is kept out of the
// parameter parser's way and put back afterwards.
constexpr std::string_view kQuotedColon = "\":\"";
constexpr std::string_view kCutColon = "<cut colon>";

std::string ReplaceAll(std::string Text, std::string_view From, std::string_view To) {
  for (std::size_t pos = Text.find(From); pos != std::string::npos; pos = Text.find(From, pos + To.size()))
    Text.replace(pos, From.size(), To);
  return Text;
}

// The framework's parameter as the SQL parameter Value. A value that already holds
// one of the parameter's type keeps its buffer, so that a number set run after run is
// written over the last one rather than freed and allocated again.
void CopyParamValue(const plat::TParam& Param, TQDBVariant& Value) {
  const TQDBBaseFieldType type = Param.DataType() == plat::ftUnknown
                                     ? bftUnknown
                                     : AdvancedToBaseFieldType(FieldTypeToAdvancedFieldType(Param.DataType()));
  if (Param.IsNull() || Value.IsNull() || Value.DataType() != type) Value.Clear(type);
  if (Param.IsNull()) return;
  switch (Param.DataType()) {
    case plat::ftTime:
      Value.SetAsTTime(Param.AsDateTime());
      break;
    case plat::ftBlob:
    case plat::ftGraphic: {
      const std::vector<std::uint8_t> bytes = Param.AsBytes();
      Value.SetData(bytes.data(), static_cast<std::int32_t>(bytes.size()), bftBlob, true);
      break;
    }
    case plat::ftMemo:
    case plat::ftFmtMemo: {
      const std::string text = Param.AsString();
      Value.SetData(text.data(), static_cast<std::int32_t>(text.size()), bftVarchar, true);
      break;
    }
    case plat::ftWideMemo: {
      const std::u16string text = Param.AsWideString();
      Value.SetData(text.data(), static_cast<std::int32_t>(text.size() * 2), bftWideVarchar, true);
      break;
    }
    default:
      // A value given without a type (TParam::SetValue) travels by its variant's own
      // type rather than being lost as a null.
      Value.SetAsVariant(Param.Value());
      break;
  }
}

}  // namespace

TQDBQuery::TQDBQuery(plat::TComponent* AOwner) : TQDBDataSet(AOwner), FParams(this), FDataLink(*this) {
  FSQL.OnChange = [this](plat::TStrings&) { SQLTextChanged(); };
}

TQDBQuery::~TQDBQuery() {
  // The dataset's destructor can no longer reach the query's own closing steps.
  try {
    Disconnect();
  } catch (...) {
    // A destructor reports nothing; the processor goes with the query all the same.
  }
  FSQL.OnChange = nullptr;
}

// --- The text and its parameters ---------------------------------------------------

void TQDBQuery::SetSQL(const plat::TStrings& Value) {
  if (Value.Text() == FSQL.Text()) return;
  Disconnect();
  FSQL.Assign(Value);
}

std::string TQDBQuery::SQLText() const {
  std::string text;
  for (int i = 0; i < FSQL.Count(); ++i) {
    text += FSQL[i];
    text += "\r\n";
  }
  return text;
}

void TQDBQuery::SQLTextChanged() {
  Disconnect();
  const std::string text = SQLText();
  if (FParamCheck) {
    plat::TParams found(this);
    const std::string parsed = found.ParseSQL(ReplaceAll(text, kQuotedColon, kCutColon), true);
    FText = ReplaceAll(parsed, kCutColon, kQuotedColon);
    found.AssignValues(FParams);
    FParams.Assign(found);
  } else {
    FText = text;
  }
  DataEvent(plat::dePropertyChange);
}

void TQDBQuery::PSSetParams(const plat::TParams& AParams) {
  if (AParams.Count() > 0) FParams.Assign(AParams);
  Close();
}

void TQDBQuery::PSSetCommandText(const std::string& CommandText) {
  if (!CommandText.empty()) FSQL.SetText(CommandText);
}

// --- Preparing ------------------------------------------------------------------

void TQDBQuery::SetPrepared(bool Value) {
  if (Value)
    Prepare();
  else
    UnPrepare();
}

void TQDBQuery::Prepare() {
  const bool heldBefore = (DBFlags() & (1u << kPreparedDBFlag)) != 0;
  SetDBFlag(kPreparedDBFlag, true);
  try {
    SetPreparedState(true);
  } catch (...) {
    // A prepare that fails does not keep the database held.
    if (!heldBefore) SetDBFlag(kPreparedDBFlag, false);
    throw;
  }
}

void TQDBQuery::UnPrepare() {
  SetPreparedState(false);
  SetDBFlag(kPreparedDBFlag, false);
}

void TQDBQuery::Disconnect() {
  Close();
  UnPrepare();
}

void TQDBQuery::SetDBFlag(int Flag, bool Value) {
  if (!Value && (DBFlags() & ~(1u << Flag)) == 0) SetPreparedState(false);
  TQDBDataSet::SetDBFlag(Flag, Value);
}

void TQDBQuery::SetPreparedState(bool Prepare) {
  if (Handle() != nullptr) {
    if (Prepare) throw EQDBException(30141, "Cannot perform this operation on an open dataset");
    // The cursor belongs to the processor: the dataset must not stay open on it. The
    // close may unprepare the query already, by the last flag going.
    Close();
  }
  if (Prepare == FPrepared) return;
  if (Prepare) {
    FRowsAffected = -1;
    FProcessorRan = false;
    FCheckRowsAffected = true;
    const std::string text = SQLText();
    if (text.size() < 2) throw EQDBException(30142, "No SQL statement available");
    FStmtHandle = CreateQueryProcessor(*this);
    FProcessorParamNames.clear();
    FStmtHandle->SetRequestLive(FRequestLive);
    FStmtHandle->SetInMemory(InMemory());
    FStmtHandle->PrepareStatement(plat::AnsiToWide(text));
  } else {
    if (FCheckRowsAffected) FRowsAffected = RowsAffected();
    SetExternalHandle(nullptr);
    FStmtHandle.reset();
  }
  FPrepared = Prepare;
}

std::int32_t TQDBQuery::RowsAffected() const {
  if (FPrepared && FProcessorRan) return static_cast<std::int32_t>(FStmtHandle->RowsAffected());
  return FRowsAffected;
}

// --- Running --------------------------------------------------------------------

void TQDBQuery::ExecSQL() {
  CheckInactive();
  SetDBFlag(kExecSQLDBFlag, true);
  try {
    GetStatementCursor(false);
  } catch (...) {
    try {
      SetDBFlag(kExecSQLDBFlag, false);
    } catch (...) {
      // The run's own error is the one told.
    }
    throw;
  }
  SetDBFlag(kExecSQLDBFlag, false);
}

TQDBCursor* TQDBQuery::GetStatementCursor(bool Open) {
  if (FSQL.Count() == 0) throw EQDBException(20034, "No SQL statement available");
  SetPreparedState(true);
  if (DataSource() != nullptr) BindMasterParams();
  TQDBCursor* cursor = ExecuteStatement(Open);
  FCheckRowsAffected = cursor == nullptr;
  return cursor;
}

TQDBCursor* TQDBQuery::ExecuteStatement(bool Open) {
  if (FParams.Count() > 0) CopyParamsToProcessor();
  FProcessorRan = true;
  if (!Open) {
    FStmtHandle->ExecuteQuery();
    return nullptr;
  }
  TQDBCursor* cursor = FStmtHandle->OpenQuery();
  if (cursor == nullptr) return nullptr;
  // The select list the operator set as the cursor's visible fields survives the
  // dataset's reading of the field definitions.
  cursor->FSettingProjection = true;
  SetExternalHandle(cursor);
  SetReadOnly(FStmtHandle->ReadOnly() || (Database() != nullptr && Database()->ReadOnly));
  return cursor;
}

bool TQDBQuery::ProcessorHoldsParamNames() const {
  if (FProcessorParamNames.size() != static_cast<std::size_t>(FParams.Count())) return false;
  for (int i = 0; i < FParams.Count(); ++i)
    if (FParams[i].Name() != FProcessorParamNames[static_cast<std::size_t>(i)]) return false;
  return true;
}

void TQDBQuery::CopyParamsToProcessor() {
  // A prepared query runs again and again with the same parameters: their values are
  // filled into the processor's list of the last run rather than a list made anew.
  if (!ProcessorHoldsParamNames()) {
    FStmtHandle->ClearParams();
    FProcessorParamNames.clear();
    for (int i = 0; i < FParams.Count(); ++i) {
      FStmtHandle->AddParam(plat::AnsiToWide(FParams[i].Name()));
      FProcessorParamNames.push_back(FParams[i].Name());
    }
  }
  for (int i = 0; i < FParams.Count(); ++i) CopyParamValue(FParams[i], FStmtHandle->ParamValue(i));
}

// --- Master and detail ------------------------------------------------------------

void TQDBQuery::SetDataSource(plat::TDataSource* Value) {
  if (Value != nullptr && IsLinkedTo(Value)) plat::DatabaseError("Circular datalinks are not allowed", this);
  FDataLink.SetDataSource(Value);
}

void TQDBQuery::BindMasterParams() {
  plat::TDataSet* master = DataSource()->DataSet();
  if (master == nullptr) return;
  master->FieldDefs().Update();
  for (int i = 0; i < FParams.Count(); ++i) {
    plat::TParam& param = FParams[i];
    if (param.Bound()) continue;
    param.AssignField(master->FieldByName(param.Name()));
    param.SetBound(false);
    if (param.IsNull()) param.SetDataType(plat::ftInteger);
  }
}

void TQDBQuery::ReopenForMaster() {
  DisableControls();
  const plat::TScopeExit enable([this] { EnableControls(); });
  const plat::TDataSet* master = DataSource() != nullptr ? DataSource()->DataSet() : nullptr;
  if (master == nullptr || !master->Active() || master->State() == plat::dsSetKey) return;
  Close();
  Open();
}

void TQDBQuery::GetDetailLinkFields(std::vector<plat::TField*>& MasterFields,
                                    std::vector<plat::TField*>& DetailFields) {
  MasterFields.clear();
  DetailFields.clear();
  const plat::TDataSet* master = DataSource() != nullptr ? DataSource()->DataSet() : nullptr;
  if (master == nullptr) return;
  for (int i = 0; i < FParams.Count(); ++i) {
    plat::TField* masterField = master->FindField(FParams[i].Name());
    if (masterField == nullptr) continue;
    MasterFields.push_back(masterField);
    if (plat::TField* detailField = FindField(FParams[i].Name())) DetailFields.push_back(detailField);
  }
}

// --- Opening, closing and refreshing -----------------------------------------------

TQDBCursor* TQDBQuery::CreateHandle() {
  if (ExternalHandle() != nullptr) return ExternalHandle();
  TQDBDatabase& database = *Database();
  const bool silent = database.SilentMode;
  database.SilentMode = true;
  const plat::TScopeExit restore([&database, silent] { database.SilentMode = silent; });
  return GetStatementCursor(true);
}

void TQDBQuery::DestroyHandle() {
  TQDBDataSet::DestroyHandle();
  if ((DBFlags() & (1u << kProjectionDBFlag)) != 0) return;
  SetExternalHandle(nullptr);
  if (FStmtHandle) FStmtHandle->ReleaseResult();
}

void TQDBQuery::InternalRefresh() {
  if (!Active()) return;
  if (!ReadOnly()) return TQDBDataSet::InternalRefresh();
  Close();
  Open();
}

}  // namespace qdb
