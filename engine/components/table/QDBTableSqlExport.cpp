// A table written as an SQL script: DROP and CREATE TABLE with its columns and
// indexes, then an INSERT statement per record, as the options ask. The table is
// opened for the export and closed on every path; no process-wide setting changes.
#include <cstdint>
#include <span>

#include "engine/components/definitions/QDBDefinitionConversion.h"
#include "engine/components/table/QDBSqlScriptSink.h"
#include "engine/components/table/QDBSqlScriptText.h"
#include "engine/components/table/QDBTable.h"
#include "engine/foundation/values/QDBVariant.h"
#include "engine/storage/expressions/QDBExpressionService.h"
#include "platform/data/DatabaseError.h"
#include "platform/os/OSError.h"
#include "platform/os/ReplaceFile.h"
#include "platform/text/CaseMapping.h"
#include "platform/text/CodePage.h"

namespace qdb {

namespace {

constexpr std::u16string_view kScriptLineBreak = u"\r\n";

// ToAnsi answers '?' for a character the code page lacks, so a '?' that comes back marks a loss,
// except where the text itself held a '?'; that case is passed over first.
bool HasNoByte(std::u16string_view Text) {
  const plat::CodePage& page = plat::CodePage::Engine();
  for (char16_t c : Text)
    if (c != u'?' && page.ToAnsi(c) == '?') return true;
  return false;
}

std::u16string Wide(std::string_view Ansi) { return plat::AnsiToWide(Ansi); }
std::u16string QuotedName(std::string_view Name) { return Wide(QuoteSQLName(Name)); }

// The length test refuses a lone double quote, which would otherwise count as both the opening and
// the closing one.
bool IsQuotedLiteral(std::u16string_view Text) {
  return Text.size() >= 2 && Text.front() == u'"' && Text.back() == u'"';
}

// The text between the double quotes, inner doubled quotes made single.
std::u16string Unquoted(std::u16string_view Text) {
  std::u16string inner;
  // The bounds leave out the outer quotes, and the second quote of an inner pair is skipped:
  // "a""b" gives a"b, and "" gives an empty text.
  for (std::size_t i = 1; i + 1 < Text.size(); ++i) {
    inner += Text[i];
    if (Text[i] == u'"' && Text[i + 1] == u'"') ++i;
  }
  return inner;
}

// The name prefix counts as well as the flag; rfind from position 0 matches only at the start of
// the name, in exactly this case.
bool IsTemporaryIndex(const TQDBAdvIndexDef& Def) {
  return Def.Temporary || Def.Name.rfind("TEMPORARY_INDEX_", 0) == 0;
}

// Both sides are upper-cased, so a column spelled City in one list of an index and CITY in another
// still matches; an empty list holds nothing.
bool ListHolds(const plat::TStrings& List, const std::string& Name) {
  const std::string upper = plat::AnsiUpperCase(Name);
  for (int i = 0; i < List.Count(); ++i)
    if (plat::AnsiUpperCase(List[i]) == upper) return true;
  return false;
}

// Writes the script of one open table into a sink.
class TSqlScriptWriter {
public:
  TSqlScriptWriter(TQDBTable& Table, TQDBSqlScriptSink& Sink) : FTable(Table), FSink(Sink) {}

  // The commas between columns are written here, while each index brings its own leading comma
  // from WriteIndex. A temporary index that is skipped therefore leaves no stray comma before the
  // closing bracket.
  void WriteStructure(bool AddDropTable, bool BlobSettings) {
    const std::u16string table = QuotedName(FTable.TableName());
    if (AddDropTable) Write(u"DROP TABLE " + table + u";" + std::u16string(kScriptLineBreak));
    Write(u"CREATE TABLE " + table + u" (" + std::u16string(kScriptLineBreak));
    const TQDBAdvFieldDefs& fields = FTable.AdvFieldDefs();
    for (std::int32_t i = 0; i < fields.Count(); ++i) {
      if (i > 0) Write(u"," + std::u16string(kScriptLineBreak));
      WriteColumn(fields.GetFieldDef(i), BlobSettings);
    }
    const TQDBAdvIndexDefs& indexes = FTable.AdvIndexDefs();
    for (std::int32_t i = 0; i < indexes.Count(); ++i)
      if (!IsTemporaryIndex(indexes.GetIndexDef(i))) WriteIndex(indexes.GetIndexDef(i));
    Write(std::u16string(kScriptLineBreak) + u");" + std::u16string(kScriptLineBreak));
  }

  // The part before the values is built once and copied for each record. Names and values are both
  // walked by the index into AdvFieldDefs, so they stay in step, and without the name list the
  // values still come in definition order.
  void WriteData(bool FieldNamesInInserts) {
    const TQDBAdvFieldDefs& fields = FTable.AdvFieldDefs();
    std::u16string head = u"INSERT INTO " + QuotedName(FTable.TableName()) + u" ";
    if (FieldNamesInInserts) {
      head += u"(";
      for (std::int32_t i = 0; i < fields.Count(); ++i)
        head += (i > 0 ? u", " : u"") + QuotedName(fields.GetFieldDef(i).Name);
      head += u") ";
    }
    head += u"values (";
    std::int64_t row = 0;
    for (FTable.First(); !FTable.Eof(); FTable.Next()) {
      // Counted before the values are made, so the first record is row 1 and 0 stays free to mean
      // the definitions in Checked.
      ++row;
      std::u16string line = head;
      for (std::int32_t i = 0; i < fields.Count(); ++i) {
        if (i > 0) line += u", ";
        line += RowValue(fields.GetFieldDef(i), i, row);
      }
      Write(line + u");" + std::u16string(kScriptLineBreak));
    }
  }

private:
  void Write(std::u16string_view Text) { FSink.Write(Text); }

  // A value text the sink must carry whole; Row 0 stands for the definitions.
  std::u16string Checked(std::u16string Text, const TQDBAdvFieldDef& Field, std::int64_t Row) const {
    // The scan is needed only for a sink that cannot hold every character; there a missing
    // character would have only '?' to stand for it, so the export fails instead.
    if (FSink.KeepsEveryCharacter() || !HasNoByte(Text)) return Text;
    if (Row == 0)
      plat::DatabaseErrorFmt("Column '%s' of table '%s' holds a character the code page has no byte for",
                             {Field.Name, FTable.TableName()});
    // Both error calls have to raise, for no text is returned after them.
    plat::DatabaseErrorFmt("Column '%s' of row %d of table '%s' holds a character the code page has no byte for",
                           {Field.Name, Row, FTable.TableName()});
  }

  // The column is put together whole before it is written, so a default or bound that Checked
  // refuses leaves no half column in the sink.
  void WriteColumn(const TQDBAdvFieldDef& Field, bool BlobSettings) {
    std::u16string text = u"  " + QuotedName(Field.Name) + u" " + Wide(SqlTypeName(Field.DataType));
    if (IsSizedAdvancedFieldType(Field.DataType)) text += u"(" + Wide(std::to_string(Field.Size)) + u")";
    if (BlobSettings && IsBlobAdvancedFieldType(Field.DataType))
      text += u" BLOBBlockSize " + Wide(std::to_string(Field.BLOBBlockSize)) + u" BLOBCompressionAlgorithm " +
              CompressionName(Field.BLOBCompressionAlgorithm) + u" BLOBCompressionMode " +
              Wide(std::to_string(Field.BLOBCompressionMode));
    if (!Field.DefaultValue().IsNull()) text += u" DEFAULT " + Checked(DefaultText(Field), Field, 0);
    if (Field.Required) text += u" NOT NULL";
    if (!Field.MinValue().IsNull()) text += u" MINVALUE " + Checked(BoundText(Field, Field.MinValue()), Field, 0);
    if (!Field.MaxValue().IsNull()) text += u" MAXVALUE " + Checked(BoundText(Field, Field.MaxValue()), Field, 0);
    Write(text);
  }

  static std::u16string CompressionName(TCompressionAlgorithm Algorithm) {
    switch (Algorithm) {
      case caZLIB: return u"ZLIB";
      case caBZIP: return u"BZIP";
      case caPPM: return u"PPM";
      default: return u"NONE";
    }
  }

  // A default as CREATE TABLE reads it back: a quoted literal as its text, an
  // expression (NOW, CURRENT_DATE) as it stands, any other value as a literal of the
  // column's type.
  static std::u16string DefaultText(const TQDBAdvFieldDef& Field) {
    const TQDBVariant& value = Field.DefaultValue();
    if (value.IsStringDataType() || value.IsWideStringDataType()) {
      const std::u16string text = value.AsWideString();
      // Tested before the expression check, so a default stored as "NOW" in quotes stays text and
      // does not turn into the function.
      if (IsQuotedLiteral(text)) return SqlQuoted(Unquoted(text));
      // Unquoted text goes out unchanged for a column that is not a string. For a string column
      // only a recognised expression does; plain text such as abc falls through and becomes a
      // literal.
      if (!IsStringAdvancedFieldType(Field.DataType) || IsDefaultValueExpression(value)) return text;
    }
    return SqlLiteral(value, Field, TSqlLiteralPlace::Definition);
  }

  // Bounds have no expression path as defaults do: whatever the value holds is written as a
  // literal of the column's type.
  static std::u16string BoundText(const TQDBAdvFieldDef& Field, const TQDBVariant& Value) {
    return SqlLiteral(Value, Field, TSqlLiteralPlace::Definition);
  }

  void WriteIndex(const TQDBAdvIndexDef& Index) {
    std::u16string text = u", " + std::u16string(kScriptLineBreak);
    // Primary is tested first, so an index carrying both options is written as PRIMARY KEY and not
    // as UNIQUE INDEX.
    if (Index.Options & plat::TIndexOptions{plat::ixPrimary})
      text += u"  PRIMARY KEY";
    else if (Index.Options & plat::TIndexOptions{plat::ixUnique})
      text += u"  UNIQUE INDEX";
    else
      text += u"  INDEX";
    if (!Index.Name.empty()) text += u" " + QuotedName(Index.Name);
    text += u" (";
    plat::TStringList fields, descending, caseInsensitive;
    SplitFieldList(&fields, Index.Fields);
    SplitFieldList(&descending, Index.DescFields);
    SplitFieldList(&caseInsensitive, Index.CaseInsFields);
    for (int i = 0; i < fields.Count(); ++i) {
      if (i > 0) text += u", ";
      text += QuotedName(fields[i]);
      // The markers belong to single columns: with fields A and B, and B in both other lists, A
      // stands bare and B is followed by DESC NOCASE.
      if (ListHolds(descending, fields[i])) text += u" DESC";
      if (ListHolds(caseInsensitive, fields[i])) text += u" NOCASE";
    }
    Write(text + u")");
  }

  // FieldNo is the position in AdvFieldDefs and is passed on as the table's field number, so the
  // two must count alike. Null is settled here, before SqlLiteral is asked for a text.
  std::u16string RowValue(const TQDBAdvFieldDef& Field, std::int32_t FieldNo, std::int64_t Row) {
    TQDBVariant value;
    FTable.GetFieldValue(value, FieldNo, true);
    if (value.IsNull()) return u"NULL";
    return Checked(SqlLiteral(value, Field, TSqlLiteralPlace::Row), Field, Row);
  }

  TQDBTable& FTable;
  TQDBSqlScriptSink& FSink;
};

}  // namespace

// This overload keeps no copy of the script: bytes reach the stream as the sink hands them over,
// so an export that fails midway can leave part of it there.
void TQDBTable::ExportToSQL(plat::TStream& Stream) {
  TQDBAnsiScriptSink sink([&Stream](const std::string& Bytes) {
    Stream.WriteBuffer(Bytes.data(), static_cast<std::int32_t>(Bytes.size()));
  });
  WriteSqlScript(sink);
}

void TQDBTable::ExportToSQL(const std::string& FileName) {
  // The script is made whole before the file is replaced: a failed export leaves the
  // file as it was.
  std::string script;
  // The whole script is held in memory, and the table is closed again before the file is touched.
  TQDBAnsiScriptSink sink([&script](const std::string& Bytes) { script += Bytes; });
  WriteSqlScript(sink);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(script.data());
  plat::CheckOS(plat::ReplaceFile(FileName, std::span<const std::uint8_t>(bytes, script.size())));
}

std::u16string TQDBTable::ExportToSQL() {
  TQDBWideScriptSink sink;
  WriteSqlScript(sink);
  return std::move(sink.Text());
}

void TQDBTable::WriteSqlScript(TQDBSqlScriptSink& Sink) {
  // The export opens, walks and closes the table itself, so a table the caller already has open is
  // refused.
  CheckInactive();
  // Opened outside the try block: when opening fails there is nothing to close here.
  Open();
  try {
    TSqlScriptWriter writer(*this, Sink);
    const TQDBExportToSqlOptions& options = FExportToSqlOptions;
    if (options.Structure) writer.WriteStructure(options.AddDropTable, options.BlobSettings);
    if (options.Data) writer.WriteData(options.FieldNamesInInserts);
    Sink.Write(kScriptLineBreak);
  } catch (...) {
    // The export's own error is the one to report.
    try {
      // An error from closing is swallowed, so that the rethrow below still carries the one that
      // stopped the export.
      Close();
    } catch (...) {
    }
    throw;
  }
  // After a good export an error from closing does reach the caller.
  Close();
}

}  // namespace qdb
