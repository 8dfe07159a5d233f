#include "app/bookstore/BodyFields.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <QByteArray>

#include "engine/components/datasets/QDBBLOBStream.h"
#include "engine/components/datasets/QDBDataSet.h"
#include "platform/richtext/RichView.h"

namespace larderix {
namespace {

std::unique_ptr<plat::TStream> OpenField(qdb::TQDBDataSet& Table, const std::string& FieldName,
                                         plat::TBlobStreamMode Mode) {
  return Table.CreateBlobStream(Table.FieldByName(FieldName), Mode);
}

// Writes the whole of Bytes at the field stream's position, in as few writes as the
// stream's counts allow: the engine's value then grows at most once per write.
void WriteAll(plat::TStream& Field, std::span<const std::uint8_t> Bytes) {
  for (std::size_t done = 0; done < Bytes.size();) {
    const auto count = std::int32_t(std::min<std::size_t>(Bytes.size() - done, INT32_MAX));
    Field.WriteBuffer(Bytes.data() + done, count);
    done += std::size_t(count);
  }
}

}  // namespace

void SaveEditorToField(plat::TCustomRichView& Editor, qdb::TQDBDataSet& Table, const std::string& FieldName) {
  const std::unique_ptr<plat::TStream> field = OpenField(Table, FieldName, plat::TBlobStreamMode::bmWrite);
  const std::vector<std::uint8_t> document = Editor.SaveRVFToBytes(false);
  field->SetPosition(0);
  // The old content goes whole, also when the new document is the shorter one.
  dynamic_cast<qdb::TQDBBLOBStream&>(*field).Truncate();
  WriteAll(*field, document);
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

void WriteBytesToField(qdb::TQDBDataSet& Table, const plat::TField& Field, const QByteArray& Bytes) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(Bytes.constData()),
                                            std::size_t(Bytes.size()));
  WriteAll(*Table.CreateBlobStream(&Field, plat::TBlobStreamMode::bmWrite), bytes);
}

}  // namespace larderix
