// BatchMove: the records of an engine dataset moved into this table by one of six
// modes, records being equal when the identifying index of this table gives them
// equal keys.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/components/definitions/QDBDefinitionConversion.h"
#include "engine/components/table/QDBTable.h"
#include "engine/foundation/values/CopyTFieldValue.h"
#include "platform/data/DataSource.h"
#include "platform/rtl/StringList.h"
#include "platform/text/CaseMapping.h"

namespace qdb {

namespace {

// The fields of an index with whether each compares without regard to case.
struct TKeyField {
  std::string Name;
  // Decides whether KeyText upper-cases the value, so that its keys match where this index treats
  // values as equal.
  bool CaseInsensitive;
};

// The case-insensitive option with no listed fields covers the whole key; once fields are listed,
// just those ignore case. For a key of A and B with B listed, A compares exactly and B without
// case.
std::vector<TKeyField> KeyFieldsOf(const plat::TIndexDef& Index) {
  plat::TStringList names, caseIns;
  SplitFieldList(&names, Index.Fields);
  SplitFieldList(&caseIns, Index.CaseInsFields);
  std::vector<TKeyField> fields;
  for (int i = 0; i < names.Count(); ++i) {
    const bool allCaseIns = (Index.Options & plat::ixCaseInsensitive) != 0 && Index.CaseInsFields.empty();
    fields.push_back({names[i], allCaseIns || caseIns.IndexOf(names[i]) >= 0});
  }
  return fields;
}

// The key of the current record of DataSet over Fields, as one text.
std::string KeyText(const plat::TDataSet& DataSet, const std::vector<TKeyField>& Fields) {
  // Each field adds a marker, its text if it has a value, and a closing zero. The marker keeps
  // null apart from an empty string, and the zero keeps "ab","c" apart from "a","bc".
  std::string key;
  for (const TKeyField& field : Fields) {
    const plat::TField* value = DataSet.FindField(field.Name);
    if (value == nullptr || value->IsNull()) {
      key += '\x01';
    } else {
      key += '\x02';
      key += field.CaseInsensitive ? plat::AnsiUpperCase(value->AsString()) : value->AsString();
    }
    key += '\0';
  }
  return key;
}

// An empty total counts as 1, which avoids a division by zero, and the result is held within 0 to
// 100: 2 of 3 gives 67, 5 of 3 gives 100.
int Percent(std::int64_t Done, std::int64_t Total) {
  const double percent = static_cast<double>(Done) * 100.0 / static_cast<double>(std::max<std::int64_t>(Total, 1));
  return std::clamp(static_cast<int>(std::lround(percent)), 0, 100);
}

}  // namespace

void TQDBTable::BatchMove(TQDBDataSet& SourceTableOrQuery, TQDBBatchMoveType MoveType,
                          const std::string& DstTableIndexNameToIdentifyEqualRecords) {
  TQDBDataSet& source = SourceTableOrQuery;
  DisableControls();
  source.DisableControls();
  // Position, order and master link are saved before anything changes them; EndBatchMove puts them
  // back on success and on failure alike.
  const plat::TBookmark sourceBookmark = source.GetBookmark();
  const plat::TBookmark bookmark = GetBookmark();
  const std::string indexFieldNames = IndexFieldNames();
  const std::string indexName = IndexName();
  plat::TDataSource* masterSource = MasterSource();
  std::string createdIndex;
  try {
    // With a master link in place, lookups would see just the detail records of the current
    // master.
    SetMasterSource(nullptr);
    SetIndexFieldNames("");
    source.Open();
    if (MoveType == bmtCopy || !Exists()) CreateFromSource(source);
    Open();
    // MoveRecords starts from the source's current record, so the source has to be rewound first.
    source.First();
    createdIndex = ChooseIdentifyingIndex(source, DstTableIndexNameToIdentifyEqualRecords);
    InternalBeforeBatchMove(source);
    try {
      MoveRecords(source, MoveType);
    } catch (...) {
      // Once the before event has returned, the after event also runs for a failed move.
      InternalAfterBatchMove(source);
      throw;
    }
    InternalAfterBatchMove(source);
  } catch (...) {
    try {
      EndBatchMove(source, indexFieldNames, indexName, masterSource, createdIndex, sourceBookmark, bookmark);
    } catch (...) {
      // The move's error is the one passing on.
    }
    throw;
  }
  EndBatchMove(source, indexFieldNames, indexName, masterSource, createdIndex, sourceBookmark, bookmark);
}

void TQDBTable::CreateFromSource(TQDBDataSet& Source) {
  Close();
  Source.FieldDefs().Update();
  Source.IndexDefs().Update();
  // The source's definitions, not those this table was last opened with.
  AdvFieldDefs().Clear();
  AdvIndexDefs().Clear();
  FieldDefs().Assign(Source.FieldDefs());
  IndexDefs().Assign(Source.IndexDefs());
  CreateTable();
}

// Takes the named index, else the primary one, else one over the fields both datasets share, where
// records are equal only if all those fields agree, case included. The result is empty unless the
// index was created here, because EndBatchMove deletes the index it names.
std::string TQDBTable::ChooseIdentifyingIndex(TQDBDataSet& Source, const std::string& Name) {
  IndexDefs().Update();
  if (!Name.empty()) {
    SetIndexName(Name);
    return "";
  }
  for (int i = 0; i < IndexDefs().Count(); ++i)
    if ((IndexDefs()[i].Options & plat::ixPrimary) != 0) {
      // A copy: choosing the index reads the definitions again.
      const std::string primary = IndexDefs()[i].Name;
      SetIndexName(primary);
      return "";
    }
  plat::TStringList fields, ascDesc, caseSensitivity;
  for (int i = 0; i < Source.Fields().Count(); ++i) {
    const std::string& field = Source.Fields()[i]->FieldName();
    if (FindField(field) == nullptr) continue;
    fields.Add(field);
    ascDesc.Add("ASC");
    caseSensitivity.Add("CASE");
  }
  bool created = false;
  const std::string index = FindOrCreateIndex(fields, ascDesc, caseSensitivity, created);
  // Marking the definitions as outdated makes Update read them again, so that MoveRecords can find
  // a newly created index among them.
  IndexDefs().SetUpdated(false);
  IndexDefs().Update();
  SetIndexName(index);
  return created ? index : "";
}

void TQDBTable::MoveRecords(TQDBDataSet& Source, TQDBBatchMoveType MoveType) {
  const std::vector<TKeyField> keyFields = KeyFieldsOf(IndexDefs().Find(IndexName()));
  std::vector<std::string> keyNames;
  for (const TKeyField& field : keyFields) keyNames.push_back(field.Name);
  std::int64_t total = Source.RecordCount() + (MoveType == bmtSynchronize ? RecordCount() : 0);
  // Counting from 1 reports a record as done when its turn comes: four records give 25, 50, 75 and
  // 100.
  std::int64_t done = 1;
  bool proceed = true;
  for (; !Source.Eof(); Source.Next(), ++done) {
    InternalOnBatchMoveProgress(Source, Percent(done, total), proceed);
    if (!proceed) return;
    // bmtCopy skips the lookup and appends every record. In the other modes a hit also makes the
    // matching record current, which Edit and Delete rely on.
    const bool found = MoveType != bmtCopy && FindSourceKey(Source, keyNames);
    if (found && (MoveType == bmtAppendUpdate || MoveType == bmtUpdate || MoveType == bmtSynchronize)) {
      // An error while updating ends the whole move, unlike one in AppendOrSkip.
      Edit();
      CopyMatchingFields(Source);
    } else if (found && MoveType == bmtDelete) {
      Delete();
    } else if (!found && MoveType != bmtDelete && MoveType != bmtUpdate) {
      AppendOrSkip(Source);
    }
  }
  if (MoveType != bmtSynchronize) return;
  // The destination's records whose key the source lacks go.
  total = Source.RecordCount() + RecordCount();
  // Collecting the source keys in one pass spares a source search for each record of this table.
  std::set<std::string> sourceKeys;
  for (Source.First(); !Source.Eof(); Source.Next()) sourceKeys.insert(KeyText(Source, keyFields));
  First();
  // Next is called just for a kept record: after Delete the following record is already current,
  // and another step would pass it over unchecked.
  while (!Eof()) {
    // The count carries on from the first pass: with 40 source records and 60 here, this pass runs
    // from 41 to 100.
    InternalOnBatchMoveProgress(Source, Percent(done++, total), proceed);
    if (!proceed) return;
    if (sourceKeys.count(KeyText(*this, keyFields)) != 0)
      Next();
    else
      Delete();
  }
}

// After SetKey, assignments to the fields fill the search key rather than the current record. A
// key field that the source lacks or holds as null is searched as null.
bool TQDBTable::FindSourceKey(TQDBDataSet& Source, const std::vector<std::string>& KeyFieldNames) {
  SetKey();
  for (const std::string& name : KeyFieldNames) {
    const plat::TField* value = Source.FindField(name);
    plat::TField& key = *FieldByName(name);
    if (value == nullptr || value->IsNull())
      key.Clear();
    else
      CopyTFieldValue(*value, key);
  }
  return GotoKey();
}

// Expects the table in edit or insert state and always tries to leave it, by Post or, on an error,
// by Cancel. Source fields with no column of the same name here are passed over.
void TQDBTable::CopyMatchingFields(TQDBDataSet& Source) {
  try {
    for (int i = 0; i < Source.Fields().Count(); ++i) {
      const plat::TField& field = *Source.Fields()[i];
      if (FieldDefs().IndexOf(field.FieldName()) >= 0) CopyTFieldValue(field, *FieldByName(field.FieldName()));
    }
    Post();
  } catch (...) {
    Cancel();
    throw;
  }
}

void TQDBTable::AppendOrSkip(TQDBDataSet& Source) {
  // Stands outside the try, so a failure to start the insert still ends the move.
  Insert();
  try {
    CopyMatchingFields(Source);
  } catch (...) {
    // A record this table cannot take is left out.
  }
}

void TQDBTable::EndBatchMove(TQDBDataSet& Source, const std::string& IndexFieldNames, const std::string& IndexName,
                             plat::TDataSource* MasterSource, const std::string& CreatedIndex,
                             const plat::TBookmark& SourceBookmark, const plat::TBookmark& Bookmark) {
  if (!IndexFieldNames.empty())
    SetIndexFieldNames(IndexFieldNames);
  else
    SetIndexName(IndexName);
  SetMasterSource(MasterSource);
  // The earlier order is back in force by now, so the temporary index is no longer the active one
  // when it is deleted.
  if (!CreatedIndex.empty()) DeleteIndex(CreatedIndex);
  EnableControls();
  Source.EnableControls();
  Source.GotoBookmark(SourceBookmark);
  // The bookmarked record may have been deleted by the move, hence the validity check.
  if (Active() && BookmarkValid(Bookmark)) GotoBookmark(Bookmark);
}

}  // namespace qdb
