#pragma once
// Rich-text bodies in BLOB fields of a book's tables, as document streams.

#include <string>

class QByteArray;

namespace plat {
class TCustomRichView;
class TField;
class TStream;
}  // namespace plat

namespace qdb {
class TQDBDataSet;
}

namespace larderix {

// Replaces the field's whole content (the table in edit or insert state) by the
// editor's document, saved with the editor's own stream options.
void SaveEditorToField(plat::TCustomRichView& Editor, qdb::TQDBDataSet& Table, const std::string& FieldName);

// Reads the field of the current record into the editor and formats it; an empty
// field gives an empty document. False when the pack refuses the stream: the editor
// is then empty and its RVFError tells why. Engine errors reading the field are
// raised.
bool LoadFieldToEditor(qdb::TQDBDataSet& Table, const std::string& FieldName, plat::TCustomRichView& Editor);

// Writes the whole of Source into the field of a freshly inserted record (the table in
// insert or edit state).
void WriteStreamToField(qdb::TQDBDataSet& Table, const std::string& FieldName, plat::TStream& Source);
// The same for bytes in memory, written without an intermediate copy, into Field of
// Table.
void WriteBytesToField(qdb::TQDBDataSet& Table, const plat::TField& Field, const QByteArray& Bytes);

}  // namespace larderix
