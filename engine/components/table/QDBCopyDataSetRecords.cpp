#include "engine/components/table/QDBCopyDataSetRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/components/datasets/QDBDataSet.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/values/CopyTFieldValue.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Format.h"

namespace qdb {

namespace {

constexpr const char* kCopyLogLineBreak = "\r\n";

std::string TableNameOf(plat::TDataSet& DataSet) {
  auto* table = dynamic_cast<TQDBTable*>(&DataSet);
  return table != nullptr ? table->TableName() : "unknown";
}

// The field object of field definition Index: the one at the same position when it
// carries the definition's name, else the one of that name.
plat::TField* SourceField(plat::TDataSet& Source, int Index) {
  const std::string& name = Source.FieldDefs()[Index].Name();
  plat::TFields& fields = Source.Fields();
  if (fields.Count() == Source.FieldDefs().Count() && fields[Index]->FieldName() == name) return fields[Index];
  return Source.FindField(name);
}

// Where the value of field definition Index goes in Dest; nullptr when Dest has no
// such column.
plat::TField* DestField(plat::TDataSet& Source, plat::TDataSet& Dest, int Index, bool MatchByObjectID) {
  auto* sourceTable = dynamic_cast<TQDBTable*>(&Source);
  if (MatchByObjectID && sourceTable != nullptr && dynamic_cast<TQDBTable*>(&Dest) != nullptr &&
      Index < sourceTable->AdvFieldDefs().Count()) {
    const std::int32_t objectID = sourceTable->AdvFieldDefs().GetFieldDef(Index).ObjectID;
    const TQDBAdvFieldDefs& target = sourceTable->RestructureFieldDefs();
    for (std::int32_t i = 0; i < target.Count(); ++i)
      if (target.GetFieldDef(i).ObjectID == objectID) {
        if (plat::TField* field = Dest.FindField(target.GetFieldDef(i).Name)) return field;
        break;
      }
  }
  return Dest.FindField(Source.FieldDefs()[Index].Name());
}

// The copy of one record at a time into Dest, with the log and the result.
class TRecordCopy {
public:
  TRecordCopy(plat::TDataSet& Table, plat::TDataSet& Source, plat::TDataSet& Dest, std::string& Log,
              bool IgnoreErrors, bool MatchByObjectID, TQDBCopyLosses& Losses)
      : FTableName(TableNameOf(Table)), FSource(Source), FDest(Dest), FLog(Log), FIgnoreErrors(IgnoreErrors),
        FLosses(Losses) {
    // The fields stay the same through the walk: they are matched once, not per record.
    for (int i = 0; i < FSource.FieldDefs().Count(); ++i) {
      plat::TField* source = SourceField(FSource, i);
      plat::TField* dest = source ? DestField(FSource, FDest, i, MatchByObjectID) : nullptr;
      FColumns.push_back({source, dest, CopiesBLOBBytes(source, dest) ? dynamic_cast<TQDBDataSet*>(&FSource) : nullptr});
    }
  }

  bool Result = true;

  void CopyRecord(std::int64_t RecordNumber) {
    FDest.Insert();
    try {
      for (std::size_t i = 0; i < FColumns.size(); ++i) CopyField(i, RecordNumber);
    } catch (...) {
      // A record left half filled in insert mode would be posted by the next move.
      CancelInsert();
      throw;
    }
    try {
      FDest.Post();
    } catch (const plat::Exception& E) {
      FLog += plat::Format("Error copying table \"%s\". Record #%d was not imported due to error: %s",
                           {FTableName, RecordNumber, E.Message()}) +
              kCopyLogLineBreak + kCopyLogLineBreak;
      CancelInsert();
      Fail();
      ++FLosses.Records;
    }
  }

private:
  void CopyField(std::size_t Index, std::int64_t RecordNumber) {
    plat::TField* source = FColumns[Index].Source;
    if (source == nullptr) {
      const std::string text = plat::Format("Field '%s' of table '%s' has a data type that is not supported",
                                            {FSource.FieldDefs()[int(Index)].Name(), TableNameOf(FSource)});
      FLog += text + kCopyLogLineBreak;
      if (!FIgnoreErrors) throw EQDBException(10499, text);
      Result = false;
      return;
    }
    plat::TField* dest = FColumns[Index].Dest;
    if (dest == nullptr) return;
    try {
      TQDBDataSet* stored = FColumns[Index].StoredSource;
      if (stored == nullptr || !stored->CopyStoredBLOB(*source, *dest)) CopyTFieldValue(*source, *dest);
    } catch (const plat::Exception& E) {
      FLog += plat::Format("Error copying table \"%s\". Record #%d, field '%s' was copied with Null value due to error: %s",
                           {FTableName, RecordNumber, source->FieldName(), E.Message()}) +
              kCopyLogLineBreak;
      try {
        dest->Clear();
      } catch (...) {
        // The copy error is the one to report.
      }
      Fail();
      if (source->IsBlob()) ++FLosses.BLOBValues;
    } catch (...) {
      Fail();
    }
  }

  void CancelInsert() noexcept {
    try {
      FDest.Cancel();
    } catch (...) {
      // The error that led here is the one to report.
    }
  }

  // Inside a catch block: passes the error on, or notes it when errors are ignored.
  void Fail() {
    if (!FIgnoreErrors) throw;
    Result = false;
  }

  std::string FTableName;
  plat::TDataSet& FSource;
  plat::TDataSet& FDest;
  std::string& FLog;
  bool FIgnoreErrors;
  TQDBCopyLosses& FLosses;
  // Where CopyTFieldValue copies a BLOB's bytes from one field into the other, and
  // the engine's datasets may copy them as they are stored.
  static bool CopiesBLOBBytes(const plat::TField* Source, const plat::TField* Dest) {
    return Source != nullptr && Dest != nullptr && Source->IsBlob() && Dest->IsBlob() &&
           Source->DataType() != plat::ftWideMemo && Dest->DataType() != plat::ftWideMemo;
  }

  // Per field definition of Source: its field object, nil when it has none, the field
  // of Dest its value goes into, nil when Dest has no such column, and Source when it
  // is an engine dataset that may copy the value as stored.
  struct TColumn {
    plat::TField* Source;
    plat::TField* Dest;
    TQDBDataSet* StoredSource;
  };
  std::vector<TColumn> FColumns;
};

}  // namespace

namespace {

bool WalkRecords(TRecordCopy& Copy, plat::TDataSet& Source, std::string& Log, bool& Continue,
                 const TQDBTable::TQDBProgressEvent& OnProgress, int MinProgress, int MaxProgress) {
  const int range = MaxProgress - MinProgress;
  // A dataset that cannot count its records may answer -1 or 0, and the walk may find
  // more records than counted: the percentage is kept within the range either way.
  const std::int64_t recordCount = std::max(Source.RecordCount(), 1);
  const std::int64_t step = range == 0 ? 1 : recordCount / range + 1;
  const std::int64_t reportEvery = std::min(step, kMaxRecordsBetweenReports);
  std::int64_t recordNumber = 1;
  Source.First();
  while (!Source.Eof()) {
    Copy.CopyRecord(recordNumber);
    ++recordNumber;
    Source.Next();
    if ((recordNumber - 2) % reportEvery != 0 || !OnProgress) continue;
    const double done = static_cast<double>(recordNumber - 1) * range / static_cast<double>(recordCount);
    const int percent = std::clamp(static_cast<int>(std::lround(done)) + MinProgress, std::min(MinProgress, MaxProgress),
                                   std::max(MinProgress, MaxProgress));
    OnProgress(Source, percent, Continue);
    if (!Continue) {
      Log += std::string("Terminated by User.") + kCopyLogLineBreak;
      return false;
    }
  }
  return Copy.Result;
}

}  // namespace

bool CopyDataSetRecords(plat::TDataSet& Table, plat::TDataSet& Source, plat::TDataSet& Dest, std::string& Log,
                        bool& Continue, bool IgnoreErrors, bool MatchByObjectID,
                        const TQDBTable::TQDBProgressEvent& OnProgress, int MinProgress, int MaxProgress,
                        TQDBCopyLosses* Losses) {
  Source.CheckBrowseMode();
  try {
    Source.Refresh();
  } catch (...) {
    // A source that cannot refresh is copied as it stands.
  }
  TQDBCopyLosses uncounted;
  TRecordCopy copy(Table, Source, Dest, Log, IgnoreErrors, MatchByObjectID, Losses != nullptr ? *Losses : uncounted);
  const plat::TBookmark bookmark = Source.GetBookmark();
  bool result = false;
  try {
    result = WalkRecords(copy, Source, Log, Continue, OnProgress, MinProgress, MaxProgress);
  } catch (...) {
    try {
      Source.GotoBookmark(bookmark);
    } catch (...) {
      // The copy's error is the one passing on.
    }
    throw;
  }
  Source.GotoBookmark(bookmark);
  return result;
}

}  // namespace qdb
