#include "engine/components/wholedatabase/QDBTableCopyPlan.h"

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/sessioncomponents/AsciiNames.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

namespace qdb {

namespace {

// The prefixes of the names a table stands under while it replaces another, the
// finished new table's first.
const char* const kSidePrefixes[] = {"NEW_", "OLD_"};

}  // namespace

// A table of the list, or a name only side tables stand for, with those side tables.
struct TQDBTableCopyPlan::TTableGroup {
  std::string Name;
  bool Listed = false;
  // Its side tables, "NEW_" ones first, and how many of them have that prefix.
  std::vector<std::string> Sides;
  std::size_t NewSides = 0;

  bool Takes(const std::string& Stem, const std::string& Prefix) const {
    return Listed ? TQDBLocalCursor::IsSideTableStemOf(Stem, Prefix, Name) : SameAsciiName(Stem, Name);
  }
};

TQDBTableCopyPlan TQDBTableCopyPlan::EveryTable(const plat::TStrings& Names) {
  TQDBTableCopyPlan plan;
  for (int i = 0; i < Names.Count(); ++i) plan.FSteps.push_back({Names[i], Names[i]});
  return plan;
}

TQDBTableCopyPlan TQDBTableCopyPlan::ForRepair(const plat::TStrings& Names, const TTableReader& ReadTable) {
  std::vector<TTableGroup> groups;
  struct TSide {
    std::string Name, Prefix, Stem;
  };
  std::vector<TSide> sides;
  for (int i = 0; i < Names.Count(); ++i) {
    TSide side{Names[i], "", ""};
    for (const char* prefix : kSidePrefixes)
      if (side.Prefix.empty() && TQDBLocalCursor::IsSideTableName(side.Name, prefix, side.Stem)) side.Prefix = prefix;
    if (side.Prefix.empty())
      groups.push_back({side.Name, true, {}, 0});
    else
      sides.push_back(std::move(side));
  }
  for (const char* prefix : kSidePrefixes) {
    for (const TSide& side : sides) {
      if (side.Prefix != prefix) continue;
      TTableGroup* owner = nullptr;
      for (TTableGroup& group : groups)
        if (owner == nullptr && group.Takes(side.Stem, side.Prefix)) owner = &group;
      if (owner == nullptr) owner = &groups.emplace_back(TTableGroup{side.Stem, false, {}, 0});
      owner->Sides.push_back(side.Name);
      if (side.Prefix == kSidePrefixes[0]) ++owner->NewSides;
    }
  }
  TQDBTableCopyPlan plan;
  for (const TTableGroup& group : groups) plan.Settle(group, ReadTable);
  return plan;
}

void TQDBTableCopyPlan::Settle(const TTableGroup& Group, const TTableReader& ReadTable) {
  if (Group.Sides.empty()) {
    FSteps.push_back({Group.Name, Group.Name});
    return;
  }
  // The side table with the most rows, the first of equals ("NEW_" before "OLD_").
  std::size_t best = 0;
  std::int64_t sideRows = -1;
  for (std::size_t i = 0; i < Group.Sides.size(); ++i) {
    const std::int64_t rows = ReadTable(Group.Sides[i]).Rows;
    if (rows > sideRows) {
      sideRows = rows;
      best = i;
    }
  }
  const TTableState own = Group.Listed ? ReadTable(Group.Name) : TTableState{};
  // A replacement is put in place only once the new table is complete, and only the
  // commit that puts it there damages the table: an undamaged table with every row a
  // new side table has, or a table with more, is the one that still stands. An old
  // side table only stands in for a table that is gone.
  const bool newSide = best < Group.NewSides;
  const bool ownStands = own.Rows > sideRows || (own.Rows == sideRows && !own.Damaged);
  const bool keepOwn = own.Rows >= 0 && (sideRows < 0 || ownStands || !newSide);
  if (keepOwn) {
    FSteps.push_back({Group.Name, Group.Name});
  } else {
    FSteps.push_back({Group.Sides[best], Group.Name});
    FLogLines.push_back(plat::Format("Table '%s' is restored from '%s', left complete by an unfinished replacement",
                                     {Group.Name, Group.Sides[best]}));
  }
  for (std::size_t i = 0; i < Group.Sides.size(); ++i)
    if (keepOwn || i != best)
      FLogLines.push_back(plat::Format("Table '%s', left by an unfinished replacement of table '%s', is dropped",
                                       {Group.Sides[i], Group.Name}));
}

}  // namespace qdb
