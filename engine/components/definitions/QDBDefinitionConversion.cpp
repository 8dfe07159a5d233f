/*
 * Translates table descriptions between the framework's definitions, the engine's own and the
 * catalogue's. Most functions clear the target list and append one converted entry per source
 * entry, so positions in source and target agree, and later steps rely on that. The catalogue
 * keeps "required" and value bounds as separate constraints, which are split off on the way in and
 * folded back into the columns on the way out. Index conversions turn lists of names into
 * per-column flags and back. For a new table the catalogue's index definitions must be filled
 * before AdvFieldDefsToCatalog, which derives constraints from them.
 */
#include "engine/components/definitions/QDBDefinitionConversion.h"

#include <charconv>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "engine/storage/catalog/QDBConstraintDefs.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "platform/data/ExtractFieldName.h"
#include "platform/text/CaseMapping.h"

namespace qdb {

namespace {

constexpr std::size_t kMaxCatalogNameLength = 255;

// The separator is added only between names: "" and "A" give "A", then "A" and "B" give "A;B".
std::string JoinNames(const std::string& Joined, const std::string& Name) {
  return Joined.empty() ? Name : Joined + ";" + Name;
}

// Only the outer blanks, tabs and line breaks go: " Id; Name " becomes "ID; NAME". Text of nothing
// but such characters gives an empty string.
std::string TrimmedUpper(const std::string& Text) {
  const auto first = Text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = Text.find_last_not_of(" \t\r\n");
  return plat::AnsiUpperCase(std::string_view(Text).substr(first, last - first + 1));
}

// The size at Position of the size list, or the default for a missing or empty entry.
std::int32_t MaxIndexedSizeAt(const plat::TStringList& Sizes, int Position) {
  if (Position >= Sizes.Count() || Sizes[Position].empty()) return TQDBIndexDef::kDefaultMaxIndexedSize;
  const std::string& entry = Sizes[Position];
  std::int32_t size = 0;
  const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), size);
  // The whole entry must be a number: from_chars reads 20 from "20x" without an error but stops
  // before the "x", so the end position is checked too. A number too large for 32 bits arrives
  // here as an error.
  if (error != std::errc() || end != entry.data() + entry.size())
    throw plat::EConvertError("'" + entry + "' is not a valid integer value");
  return size;
}

// The position of the visible definition standing for the physical field with
// ObjectID, or -1 when none shows it; ErrorCode when the physical fields lack it.
std::int32_t VisiblePositionOfColumn(const TQDBFieldDefs& VisibleFieldDefs, const TQDBFieldDefs& PhysicalFieldDefs,
                                     std::int32_t ObjectID, std::int32_t ErrorCode) {
  // Constraints know their column by object id, while visible definitions refer to a physical
  // position, so the id is first turned into a position. A column that exists but isn't visible
  // gives -1, which callers skip; only an id unknown to the physical fields is an error.
  const std::int32_t position = PhysicalFieldDefs.GetDefNumberByObjectId(ObjectID);
  if (position < 0) throw EQDBException(ErrorCode, "Field #%d not found", {ObjectID});
  for (std::int32_t i = 0; i < VisibleFieldDefs.Count(); ++i)
    if (VisibleFieldDefs.GetFieldDef(i).FieldNoReference() == position) return i;
  return -1;
}

void AddFieldConstraints(const TQDBAdvFieldDef& Def, TQDBConstraintDefs& ConstraintDefs) {
  if (Def.Required) ConstraintDefs.AddNotNull().SetColumnName(Def.Name);
  // One bound is enough to create the check. Both are then copied, so the other may well be null.
  if (!Def.MinValue().IsNull() || !Def.MaxValue().IsNull()) {
    TQDBConstraintDefCheck& check = ConstraintDefs.AddCheck();
    check.SetColumnName(Def.Name);
    check.MinValue().Assign(Def.MinValue(), true);
    check.MaxValue().Assign(Def.MaxValue(), true);
  }
}

}  // namespace

// Only name, type and size are carried over. Required is dropped here, because the catalogue
// expresses it as a NOT NULL constraint and this function has no constraint list to fill.
void FieldDefsToCatalogFieldDefs(const plat::TFieldDefs& FieldDefs, TQDBFieldDefs& CatalogFieldDefs) {
  CatalogFieldDefs.Clear();
  for (int i = 0; i < FieldDefs.Count(); ++i) {
    const plat::TFieldDef& def = FieldDefs[i];
    TQDBFieldDef& target = CatalogFieldDefs.AddCreated();
    target.SetName(def.Name());
    target.SetFieldDefDataType(FieldTypeToAdvancedFieldType(def.DataType()), def.Size());
  }
}

// What the framework definition isn't asked for, such as autoincrement settings, bounds and BLOB
// compression, keeps the defaults of a new definition.
void FieldDefsToAdvFieldDefs(const plat::TFieldDefs& FieldDefs, TQDBAdvFieldDefs& AdvFieldDefs) {
  AdvFieldDefs.Clear();
  for (int i = 0; i < FieldDefs.Count(); ++i) {
    const plat::TFieldDef& def = FieldDefs[i];
    AdvFieldDefs.Add(def.Name(), FieldTypeToAdvancedFieldType(def.DataType()), def.Size(), def.Required());
  }
}

// Going this way loses information: defaults, bounds, autoincrement and BLOB settings are not
// passed on, so converting there and back does not restore the original list.
void AdvFieldDefsToFieldDefs(const TQDBAdvFieldDefs& AdvFieldDefs, plat::TFieldDefs& FieldDefs) {
  FieldDefs.Clear();
  for (std::int32_t i = 0; i < AdvFieldDefs.Count(); ++i) {
    const TQDBAdvFieldDef& def = AdvFieldDefs.GetFieldDef(i);
    FieldDefs.Add(def.Name, AdvancedToFieldType(def.DataType), def.Size, def.Required);
  }
}

void AdvFieldDefsToCatalog(const TQDBAdvFieldDefs& AdvFieldDefs, TQDBFieldDefs& CatalogFieldDefs,
                           const TQDBIndexDefs& CatalogIndexDefs, TQDBConstraintDefs& ConstraintDefs,
                           bool SkipFieldConstraints) {
  CatalogFieldDefs.Clear();
  ConstraintDefs.Clear();
  for (std::int32_t i = 0; i < AdvFieldDefs.Count(); ++i) {
    const TQDBAdvFieldDef& def = AdvFieldDefs.GetFieldDef(i);
    TQDBFieldDef& target = CatalogFieldDefs.AddCreated();
    target.SetName(def.Name);
    target.SetFieldDefDataType(def.DataType, def.Size);
    // The cast goes by number, so both enumerations must keep the same numbering. The way back,
    // ToCompressionAlgorithm, maps value by value instead.
    target.SetBLOBCompressionAlgorithm(static_cast<TQDBCompressionAlgorithm>(def.BLOBCompressionAlgorithm));
    target.SetBLOBCompressionMode(def.BLOBCompressionMode);
    // A block size below 1, such as 0, means none was chosen and is replaced by the default.
    target.SetBLOBBlockSize(def.BLOBBlockSize >= 1 ? def.BLOBBlockSize : TQDBFieldDef::kDefaultBLOBBlockSize);
    target.SetAutoincIncrement(def.AutoincIncrement);
    target.SetAutoincInitialValue(def.AutoincInitialValue);
    target.SetAutoincMinValue(def.AutoincMinValue);
    target.SetAutoincMaxValue(def.AutoincMaxValue);
    target.SetAutoincCycled(def.AutoincCycled);
    target.DefaultValue().Assign(def.DefaultValue(), true);
    if (!SkipFieldConstraints) AddFieldConstraints(def, ConstraintDefs);
  }
  // Runs even when SkipFieldConstraints is set, so a table without column constraints still gets
  // those of its primary and unique indexes.
  for (std::int32_t i = 0; i < CatalogIndexDefs.Count(); ++i)
    AddConstraintFromIndexDef(CatalogIndexDefs.GetIndexDef(i), ConstraintDefs);
}

void CatalogToAdvFieldDefs(const TQDBFieldDefs& VisibleFieldDefs, const TQDBFieldDefs& PhysicalFieldDefs,
                           const TQDBConstraintDefs& ConstraintDefs, TQDBAdvFieldDefs& AdvFieldDefs) {
  AdvFieldDefs.Clear();
  for (std::int32_t i = 0; i < VisibleFieldDefs.Count(); ++i) {
    const TQDBFieldDef& def = VisibleFieldDefs.GetFieldDef(i);
    TQDBAdvFieldDef& target = AdvFieldDefs.AddFieldDef();
    target.Name = def.Name();
    target.ObjectID = def.ObjectID();
    target.DataType = def.AdvancedFieldType();
    // A GUID column reports size 0 whatever size the catalogue holds for it.
    target.Size = def.AdvancedFieldType() == aftGuid ? 0 : def.FieldSize();
    target.AutoincIncrement = def.AutoincIncrement();
    target.AutoincInitialValue = def.AutoincInitialValue();
    target.AutoincMinValue = def.AutoincMinValue();
    target.AutoincMaxValue = def.AutoincMaxValue();
    target.AutoincCycled = def.AutoincCycled();
    target.BLOBCompressionAlgorithm = ToCompressionAlgorithm(def.BLOBCompressionAlgorithm());
    target.BLOBCompressionMode = def.BLOBCompressionMode();
    target.BLOBBlockSize = def.BLOBBlockSize();
    target.DefaultValue().Assign(def.DefaultValue(), true);
  }
  // This pass needs the finished list from the loop above: the visible position found for a
  // constraint is used directly as the index into AdvFieldDefs.
  for (std::int32_t i = 0; i < ConstraintDefs.Count(); ++i) {
    const TQDBConstraintDef& constraint = ConstraintDefs.GetConstraintDef(i);
    switch (constraint.ConstraintType()) {
      // Key constraints say nothing about a single column here; CatalogIndexDefToAdv reports them
      // as the primary and unique options of the index.
      case ctPK:
      case ctUnique: break;
      case ctNotNull: {
        const auto& notNull = static_cast<const TQDBConstraintDefNotNull&>(constraint);
        const std::int32_t visible =
            VisiblePositionOfColumn(VisibleFieldDefs, PhysicalFieldDefs, notNull.ColumnObjectID(), 30032);
        if (visible >= 0) AdvFieldDefs.GetFieldDef(visible).Required = true;
        break;
      }
      case ctCheck: {
        const auto& check = static_cast<const TQDBConstraintDefCheck&>(constraint);
        const std::int32_t visible =
            VisiblePositionOfColumn(VisibleFieldDefs, PhysicalFieldDefs, check.ColumnObjectID(), 30031);
        if (visible < 0) break;
        TQDBAdvFieldDef& target = AdvFieldDefs.GetFieldDef(visible);
        target.MinValue().Assign(check.MinValue(), true);
        target.MaxValue().Assign(check.MaxValue(), true);
        break;
      }
      default: throw EQDBException(30039, "Not implemented yet");
    }
  }
}

void CatalogToFieldDefs(const TQDBFieldDefs& VisibleFieldDefs, const TQDBConstraintDefs& ConstraintDefs,
                        plat::TFieldDefs& FieldDefs) {
  FieldDefs.Clear();
  for (std::int32_t i = 0; i < VisibleFieldDefs.Count(); ++i) {
    const TQDBFieldDef& def = VisibleFieldDefs.GetFieldDef(i);
    const plat::TFieldType type = AdvancedToFieldType(def.AdvancedFieldType());
    // The size is passed on only for types that take one. GUID is excluded explicitly, so its size
    // is 0 even if its engine type counts as sized.
    const bool sized = type != plat::ftGuid && IsSizedAdvancedFieldType(def.AdvancedFieldType());
    // Every field starts as not required; the constraint pass below raises the flag where a NOT
    // NULL applies.
    FieldDefs.Add(def.Name(), type, sized ? def.FieldSize() : 0, false);
  }
  for (std::int32_t i = 0; i < ConstraintDefs.Count(); ++i) {
    const TQDBConstraintDef& constraint = ConstraintDefs.GetConstraintDef(i);
    if (constraint.ConstraintType() != ctNotNull) continue;
    const auto& notNull = static_cast<const TQDBConstraintDefNotNull&>(constraint);
    const std::int32_t position = VisibleFieldDefs.GetDefNumberByObjectId(notNull.ColumnObjectID());
    // With no physical list to check against, a constraint on a column that isn't visible is
    // skipped here, whereas CatalogToAdvFieldDefs also raises for an unknown column.
    if (position < 0) continue;
    plat::TFieldDef& target = FieldDefs.Find(VisibleFieldDefs.GetFieldDef(position).Name());
    if (target.DataType() != plat::ftAutoInc) target.SetRequired(true);
  }
}

void IndexDefsToAdvIndexDefs(const plat::TIndexDefs& IndexDefs, TQDBAdvIndexDefs& AdvIndexDefs) {
  AdvIndexDefs.Clear();
  for (int i = 0; i < IndexDefs.Count(); ++i) {
    const plat::TIndexDef& def = IndexDefs[i];
    // The framework definition supplies no sizes, so MaxIndexedSizes stays empty and
    // FillCatalogIndexDef later gives each column the default size.
    AdvIndexDefs.Add(def.Name, def.Fields, def.Options, false, def.DescFields, def.CaseInsFields);
  }
}

void AdvIndexDefsToIndexDefs(const TQDBAdvIndexDefs& AdvIndexDefs, plat::TIndexDefs& IndexDefs) {
  IndexDefs.Clear();
  for (std::int32_t i = 0; i < AdvIndexDefs.Count(); ++i) {
    const TQDBAdvIndexDef& def = AdvIndexDefs.GetIndexDef(i);
    plat::TIndexDef& target = IndexDefs.Add(def.Name, def.Fields, def.Options);
    target.DescFields = def.DescFields;
    target.CaseInsFields = def.CaseInsFields;
    // The lists are compared as whole texts, not name by name. Fields "A;B" with DescFields "a;b "
    // sets the descending option, while "B;A" or just "A" does not and is carried by DescFields
    // alone.
    const std::string fields = TrimmedUpper(def.Fields);
    if (fields == TrimmedUpper(def.DescFields)) target.Options |= plat::ixDescending;
    if (fields == TrimmedUpper(def.CaseInsFields)) target.Options |= plat::ixCaseInsensitive;
  }
}

void AdvIndexDefsToCatalog(const TQDBAdvIndexDefs& AdvIndexDefs, TQDBIndexDefs& CatalogIndexDefs,
                           const plat::TFieldDefs& FieldDefs) {
  CatalogIndexDefs.Clear();
  for (std::int32_t i = 0; i < AdvIndexDefs.Count(); ++i)
    AdvIndexDefToCatalog(AdvIndexDefs.GetIndexDef(i), CatalogIndexDefs.AddCreated(), FieldDefs);
}

void AdvIndexDefToCatalog(const TQDBAdvIndexDef& AdvIndexDef, TQDBIndexDef& CatalogIndexDef,
                          const plat::TFieldDefs& FieldDefs) {
  FillCatalogIndexDef(CatalogIndexDef, AdvIndexDef.Name, AdvIndexDef.Fields, AdvIndexDef.Options,
                      AdvIndexDef.Temporary, AdvIndexDef.DescFields, AdvIndexDef.CaseInsFields,
                      AdvIndexDef.MaxIndexedSizes, FieldDefs);
}

void CatalogIndexDefsToAdv(const TQDBIndexDefs& CatalogIndexDefs, TQDBAdvIndexDefs& AdvIndexDefs) {
  AdvIndexDefs.Clear();
  for (std::int32_t i = 0; i < CatalogIndexDefs.Count(); ++i)
    CatalogIndexDefToAdv(CatalogIndexDefs.GetIndexDef(i), AdvIndexDefs.AddIndexDef());
}

// Rebuilds the lists from the column flags. Column A of size 20 and descending column B of size 10
// give Fields "A;B", DescFields "B" and MaxIndexedSizes "20;10". Every column gets a size entry,
// because sizes are matched by position when the lists are read back.
void CatalogIndexDefToAdv(const TQDBIndexDef& CatalogIndexDef, TQDBAdvIndexDef& AdvIndexDef) {
  std::string fields, descFields, caseInsFields, sizes;
  for (std::int32_t c = 0; c < CatalogIndexDef.ColumnCount(); ++c) {
    const TQDBIndexColumn& column = CatalogIndexDef.GetColumn(c);
    fields = JoinNames(fields, column.FieldName);
    if (column.Descending) descFields = JoinNames(descFields, column.FieldName);
    if (column.CaseInsensitive) caseInsFields = JoinNames(caseInsFields, column.FieldName);
    sizes += (c == 0 ? "" : ";") + std::to_string(column.MaxIndexedSize);
  }
  AdvIndexDef.Fields = fields;
  AdvIndexDef.DescFields = descFields;
  AdvIndexDef.CaseInsFields = caseInsFields;
  AdvIndexDef.MaxIndexedSizes = sizes;
  // Direction and case-insensitivity are left to the two name lists; Options gets only the unique
  // and primary bits.
  AdvIndexDef.Options = (CatalogIndexDef.Unique() ? plat::ixUnique : 0) | (CatalogIndexDef.Primary() ? plat::ixPrimary : 0);
  AdvIndexDef.Temporary = CatalogIndexDef.Temporary();
  AdvIndexDef.Name = CatalogIndexDef.Name();
}

void FillCatalogIndexDef(TQDBIndexDef& CatalogIndexDef, std::string_view Name, const std::string& Fields,
                         plat::TIndexOptions Options, bool Temporary, const std::string& DescFields,
                         const std::string& CaseInsFields, const std::string& MaxIndexedSizes,
                         const plat::TFieldDefs& FieldDefs) {
  // These two checks come before the first write, so a missing name or field list leaves the
  // definition untouched. An unknown field is noticed only in the column loop, when earlier
  // columns are already filled.
  if (Name.empty()) throw EQDBException(20048, "Invalid index name '%s'", {Name});
  if (Fields.empty()) throw EQDBException(20049, "Cannot find index field '%s'", {""});
  CatalogIndexDef.SetName(Name);
  CatalogIndexDef.SetIndexType(itBTree);
  CatalogIndexDef.SetUnique((Options & plat::ixUnique) != 0);
  CatalogIndexDef.SetPrimary((Options & plat::ixPrimary) != 0);
  CatalogIndexDef.SetTemporary(Temporary);
  plat::TStringList names, descNames, caseInsNames, sizes;
  SplitFieldList(&names, Fields);
  SplitFieldList(&descNames, DescFields);
  SplitFieldList(&caseInsNames, CaseInsFields);
  SplitFieldList(&sizes, MaxIndexedSizes);
  // The columns must exist before the loop fetches them by position.
  CatalogIndexDef.SetColumnCount(names.Count());
  for (int c = 0; c < names.Count(); ++c) {
    const std::string& name = names[c];
    if (FieldDefs.IndexOf(name) < 0) throw EQDBException(20050, "Cannot find index field '%s'", {name});
    TQDBIndexColumn& column = CatalogIndexDef.GetColumn(c);
    column.FieldName = name;
    // A non-empty list overrules the option. For Fields "A;B" with ixDescending set, DescFields
    // "B" makes only B descend, while an empty DescFields makes both descend.
    column.Descending =
        descNames.IndexOf(name) >= 0 || ((Options & plat::ixDescending) != 0 && descNames.Count() == 0);
    column.CaseInsensitive =
        caseInsNames.IndexOf(name) >= 0 || ((Options & plat::ixCaseInsensitive) != 0 && caseInsNames.Count() == 0);
    // Sizes belong to columns by position, not by name: Fields "A;B;C" with sizes "10;5" give 10
    // for A, 5 for B and the default for C.
    column.MaxIndexedSize = MaxIndexedSizeAt(sizes, c);
  }
}

TQDBConstraintDefUnique* AddConstraintFromIndexDef(const TQDBIndexDef& IndexDef, TQDBConstraintDefs& ConstraintDefs) {
  if (!IndexDef.Primary() && !IndexDef.Unique()) return nullptr;
  // Primary is tested first, so an index that is both primary and unique yields one PRIMARY KEY
  // and no separate UNIQUE.
  TQDBConstraintDefUnique& constraint = IndexDef.Primary() ? ConstraintDefs.AddPK() : ConstraintDefs.AddUnique();
  std::string name = IndexDef.Primary() ? "C_PK" : "C_Unique";
  constraint.SetIndexName(IndexDef.Name());
  for (std::int32_t c = 0; c < IndexDef.ColumnCount(); ++c) {
    const std::string& field = IndexDef.GetColumn(c).FieldName;
    constraint.Columns.push_back({field.substr(0, kMaxCatalogNameLength), 0});
    // The name grows column by column: a primary index on Id and Name ends up as "C_PK$Id$Name".
    name += "$" + field;
  }
  constraint.SetName(name);
  return &constraint;
}

void SplitFieldList(plat::TStrings* List, const std::string& Text) {
  if (List == nullptr) return;
  List->Clear();
  std::string names = Text;
  // Commas are turned into semicolons in a copy, so one separator remains for the extraction and
  // the caller's text stays as it was. "Id,Name;Zip" yields three names.
  for (char& c : names)
    if (c == ',') c = ';';
  // ExtractFieldName moves pos past the name it returns, which is what ends the loop. Empty text
  // never enters it and leaves the list empty.
  std::size_t pos = 0;
  while (pos < names.size()) List->Add(plat::ExtractFieldName(names, pos));
}

bool FieldDefsHaveName(const plat::TFieldDefs& FieldDefs, std::string_view Name) {
  for (int i = 0; i < FieldDefs.Count(); ++i)
    if (plat::AnsiSameUpperCase(FieldDefs[i].Name(), Name)) return true;
  return false;
}

// A value without a case of its own, not just the one for no compression, comes out as caNone.
TCompressionAlgorithm ToCompressionAlgorithm(TQDBCompressionAlgorithm Algorithm) {
  switch (Algorithm) {
    case acaZLIB: return caZLIB;
    case acaBZIP: return caBZIP;
    case acaPPM: return caPPM;
    default: return caNone;
  }
}

}  // namespace qdb
