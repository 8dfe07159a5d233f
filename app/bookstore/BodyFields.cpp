#include "app/bookstore/BodyFields.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include <QByteArray>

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

// Writes the whole of Bytes at the field stream's position, in as few writes as the
// stream's counts allow: the engine's value then grows at most once per write.
void WriteAll(plat::TStream& Field, const QByteArray& Bytes) {
  for (qsizetype done = 0; done < Bytes.size();) {
    const auto count = std::int32_t(std::min<qsizetype>(Bytes.size() - done, INT32_MAX));
    Field.WriteBuffer(Bytes.constData() + done, count);
    done += count;
  }
}

}  // namespace

void SaveEditorToField(plat::TCustomRichView& Editor, qdb::TQDBDataSet& Table, const std::string& FieldName) {
  const std::unique_ptr<plat::TStream> field = OpenField(Table, FieldName, plat::TBlobStreamMode::bmWrite);
  plat::TByteArrayStream document;
  Editor.SaveRVFToStream(document, false);
  field->SetPosition(0);
  // The old content goes whole, also when the new document is the shorter one.
  dynamic_cast<qdb::TQDBBLOBStream&>(*field).Truncate();
  WriteAll(*field, document.Bytes());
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

void WriteBytesToField(qdb::TQDBDataSet& Table, const std::string& FieldName, const QByteArray& Bytes) {
  WriteAll(*OpenField(Table, FieldName, plat::TBlobStreamMode::bmWrite), Bytes);
}

}  // namespace larderix
