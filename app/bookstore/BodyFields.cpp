#include "app/bookstore/BodyFields.h"

#include <memory>

#include "engine/components/datasets/QDBBLOBStream.h"
#include "engine/components/datasets/QDBDataSet.h"
#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RichView.h"

namespace larderix {
namespace {

std::unique_ptr<plat::TStream> OpenField(qdb::TQDBDataSet& Table, const std::string& FieldName,
                                         plat::TBlobStreamMode Mode) {
  return Table.CreateBlobStream(Table.FieldByName(FieldName), Mode);
}

}  // namespace

void SaveEditorToField(plat::TCustomRichView& Editor, qdb::TQDBDataSet& Table, const std::string& FieldName) {
  const std::unique_ptr<plat::TStream> field = OpenField(Table, FieldName, plat::TBlobStreamMode::bmWrite);
  plat::TByteArrayStream document;
  Editor.SaveRVFToStream(document, false);
  field->SetPosition(0);
  // The old content goes whole, also when the new document is the shorter one.
  dynamic_cast<qdb::TQDBBLOBStream&>(*field).Truncate();
  field->CopyFrom(document, 0);
}

bool LoadFieldToEditor(qdb::TQDBDataSet& Table, const std::string& FieldName, plat::TCustomRichView& Editor) {
  bool loaded;
  {
    const std::unique_ptr<plat::TStream> field = OpenField(Table, FieldName, plat::TBlobStreamMode::bmRead);
    loaded = Editor.LoadRVFFromStream(*field);
  }
  Editor.Format();
  return loaded;
}

void WriteStreamToField(qdb::TQDBDataSet& Table, const std::string& FieldName, plat::TStream& Source) {
  const std::unique_ptr<plat::TStream> field = OpenField(Table, FieldName, plat::TBlobStreamMode::bmWrite);
  field->CopyFrom(Source, 0);
}

}  // namespace larderix
