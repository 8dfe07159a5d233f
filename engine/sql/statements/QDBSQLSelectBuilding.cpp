// A query block made into its operator tree. The order of the steps decides
// which results stay live: a live one-table query without grouping, TOP or a computed
// item keeps the table operator as its root.
#include "engine/components/datasets/QDBDataSet.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/algebra/QDBAOGroupBy.h"
#include "engine/sql/algebra/QDBAOJoin.h"
#include "engine/sql/algebra/QDBAOSQLTopRowCount.h"
#include "engine/sql/algebra/QDBAOTable.h"
#include "engine/sql/algebra/QDBAOTableExpr.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/lexer/AsciiText.h"
#include "engine/sql/statements/KeptParameterValues.h"
#include "engine/sql/statements/QDBSQLSelect.h"
#include "engine/sql/statements/QDBSQLUnion.h"
#include "engine/sql/statements/QDBTableReference.h"

namespace qdb {

namespace {

// Turns a parsed query block into a tree of operators, from the FROM items upward. BuildAOTree is
// the entry: it builds the operators of the FROM items, recursing through joins and subqueries,
// and then wraps the result step by step, each new operator taking ownership of the one below it.
// The conditions are shared state that shrinks on the way: operators take the parts they can
// apply, and a WHERE or HAVING condition that still holds something at the end is refused with an
// exception, unless the caller allows leftovers and asks AllConditionsApplied afterwards.
bool HasConditionLeft(const std::unique_ptr<TQDBExpression>& Condition) {
  return Condition && !Condition->IsEmpty();
}

// A select item computed from something else than one column and no aggregate.
bool IsComputedItem(const TQDBSelectListItem& Item) {
  // ValueExpr is null for a plain column, so such an item is not computed. A column listed twice
  // is: in "select a, a" the second item keeps its expression, for which IsField is true, and only
  // IsDuplicatedField tells it apart.
  return Item.ValueExpr && (!Item.ValueExpr->IsField() || Item.IsDuplicatedField) &&
         !Item.ValueExpr->IsAggregated();
}

}  // namespace

// Meaningful after BuildAOTree: before it, a condition that is not empty has simply not been
// offered to an operator yet. A null condition counts as applied.
bool TQDBSQLSelect::AllConditionsApplied() {
  return !FSubqueryHasNotAppliedConditions && !HasConditionLeft(SearchCondition) &&
         !HasConditionLeft(HavingCondition);
}

void TQDBSQLSelect::ForEachFromTable(const std::function<void(const TQDBTableReference&)>& Visit) const {
  for (const auto& table : FromTables) table->ForEachTable(Visit);
}

void TQDBSQLSelect::NoteParameterValues(TKeptParameterValues& Values) const {
  for (const std::unique_ptr<TQDBExpression>* condition : {&SearchCondition, &HavingCondition})
    if (*condition) Values.Collect((*condition)->Root());
  for (const TQDBSelectListItem& item : SelectList)
    if (item.ValueExpr) Values.Collect(item.ValueExpr->Root());
}

// An aggregate in the select list groups even without GROUP BY, as in "select count(*) from t".
// One that stands only in HAVING is not looked for, so "select a from t having count(*) > 1" is
// not grouped and BuildAOTree refuses it with 20244. With a lone "*" the list is empty and there
// is nothing to search.
bool TQDBSQLSelect::IsGrouped() {
  if (GroupByFields.ItemCount() > 0) return true;
  if (AllFields) return false;
  for (const TQDBSelectListItem& item : SelectList)
    if (item.ValueExpr && item.ValueExpr->IsAggregated()) return true;
  return false;
}

// BuildAOTree calls this twice: first below the grouping, then on the operator that carries the
// select list, for the parts the first one could not take.
void TQDBSQLSelect::ApplyWhere(TQDBAO& AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  if (SearchCondition) SearchCondition->ApplyFilterParts(&AO, ParentQueryAO, ParentCursor, true, false);
}

std::unique_ptr<TQDBAO> TQDBSQLSelect::BuildAOTree(TQDBDataSet& Query, bool RequestLive, TQDBAO* ParentQueryAO,
                                                   TQDBCursor* ParentCursor, bool AllowNotAppliedConditions) {
  // Set before any operator is built, because BuildTableAO and BuildSubqueryAO read the dataset
  // from here and not from a parameter.
  ResultDataset = &Query;
  FSubqueryHasNotAppliedConditions = false;
  std::unique_ptr<TQDBAO> AO;
  if (FromTables.size() == 1 && FromTables[0]->TableType == attTable)
    AO = BuildTableReferenceAO(*FromTables[0], ParentQueryAO, ParentCursor, AllowNotAppliedConditions);
  else
    AO = BuildFromListAO(ParentQueryAO, ParentCursor, AllowNotAppliedConditions);

  const bool grouped = IsGrouped();
  if (HavingCondition && !grouped)
    throw EQDBException(20244, "'Having' condition is not applicable");
  // In "select a + b as s, count(*) from t group by s" the grouping reads s as a column, so a
  // table expression below it has to supply s first. Without grouping, a computed item over a
  // single table puts a table expression on top, and the root is then no longer the table
  // operator.
  if (grouped || AO->IsAOTable()) {
    bool computed = false;
    bool groupsByComputedAlias = false;
    for (const TQDBSelectListItem& item : SelectList) {
      if (!IsComputedItem(item)) continue;
      computed = true;
      for (const TQDBSelectListItem& column : GroupByFields.Items)
        if (!item.Pseudonym.empty() && AsciiSameText(item.Pseudonym, column.FieldName)) groupsByComputedAlias = true;
    }
    if (computed && grouped && groupsByComputedAlias) {
      AO = std::make_unique<TQDBAOTableExpr>(std::move(AO));
      AO->SetResultFields(SelectList, false);
    } else if (computed && !grouped) {
      AO = std::make_unique<TQDBAOTableExpr>(std::move(AO));
    }
  }
  // Must come before the grouping operator is put on top: WHERE picks the rows that enter the
  // groups, HAVING picks among the finished groups.
  ApplyWhere(*AO, ParentQueryAO, ParentCursor);
  // Stays valid when another operator is wrapped around AO: moving the unique_ptr passes on
  // ownership but leaves the object where it is. HAVING needs it below.
  TQDBAO* grouping = nullptr;
  if (grouped) {
    AO = std::make_unique<TQDBAOGroupBy>(std::move(AO), SelectList, &GroupByFields);
    grouping = AO.get();
  }
  // An operator whose result fields are already set gets a new one above it, so that the select
  // list set below does not replace them.
  if (AO->HasSetResultFields()) AO = std::make_unique<TQDBAOTableExpr>(std::move(AO));
  // Such a result is read by the table operator and copied by a table expression added at the end.
  // DISTINCT is left to that upper operator, so the table operator gets false.
  const bool plainTable = !RequestLive && AO->IsAOTable() && TopRowCount < 0;
  FBuiltTableCopy = plainTable;
  AO->SetResultFields(SelectList, Distinct && !plainTable);
  if (grouped && HavingCondition) {
    // HAVING goes to the top operator first and then to the grouping one; with no wrapper between
    // them both are the same object.
    HavingCondition->ApplyFilterParts(AO.get(), ParentQueryAO, ParentCursor, false, true);
    HavingCondition->ApplyFilterParts(grouping, ParentQueryAO, ParentCursor, true, true);
    if (!AllowNotAppliedConditions && HasConditionLeft(HavingCondition))
      throw EQDBException(20244, "'Having' condition is not applicable");
  }
  // The order has to be set before the TOP operator is added, since TOP cuts the rows as they
  // reach it.
  ApplyOrderBy(*AO);
  ApplyWhere(*AO, ParentQueryAO, ParentCursor);
  if (!AllowNotAppliedConditions && HasConditionLeft(SearchCondition))
    throw EQDBException(30144, "Search condition is not applicable");
  if (TopRowCount >= 0) {
    AO = std::make_unique<TQDBAOSQLTopRowCount>(std::move(AO));
    AO->SetTopRowCount(FirstRowNo, TopRowCount);
  }
  // Added last, so that WHERE and ORDER BY were given to the table operator and not to the copy
  // above it.
  if (plainTable) {
    AO = std::make_unique<TQDBAOTableExpr>(std::move(AO));
    AO->SetResultFields(SelectList, Distinct);
  }
  return AO;
}

std::unique_ptr<TQDBAO> TQDBSQLSelect::BuildFromListAO(TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor,
                                                       bool AllowNotAppliedConditions) {
  std::unique_ptr<TQDBAO> AO =
      BuildTableReferenceAO(*FromTables[0], ParentQueryAO, ParentCursor, AllowNotAppliedConditions);
  // For "from a, b, c where a.x = b.x and b.y = c.y" the first round joins a and b on x, and the
  // second finds b.y = c.y between that join and c. Without such an equality a cross join is
  // built, and WHERE filters its rows later.
  for (std::size_t i = 1; i < FromTables.size(); ++i) {
    std::unique_ptr<TQDBAO> right =
        BuildTableReferenceAO(*FromTables[i], ParentQueryAO, ParentCursor, AllowNotAppliedConditions);
    TQDBFields list1, list2;
    const bool keyed =
        SearchCondition && SearchCondition->ExtractJoinConditions(AO.get(), right.get(), list1.Items, list2.Items) > 0;
    AO = std::make_unique<TQDBAOJoin>(std::move(AO), std::move(right), keyed ? ajtInner : ajtCross, false,
                                      keyed ? &list1 : nullptr, keyed ? &list2 : nullptr, nullptr);
  }
  return AO;
}

std::unique_ptr<TQDBAO> TQDBSQLSelect::BuildTableReferenceAO(TQDBTableReference& Reference, TQDBAO* ParentQueryAO,
                                                             TQDBCursor* ParentCursor, bool AllowNotAppliedConditions) {
  switch (Reference.TableType) {
    case attJoinedTable:
      return BuildJoinAO(Reference, ParentQueryAO, ParentCursor, AllowNotAppliedConditions);
    case attSubQuery:
      return BuildSubqueryAO(Reference, ParentQueryAO, ParentCursor, AllowNotAppliedConditions);
    case attTable:
      break;
  }
  return BuildTableAO(Reference);
}

std::unique_ptr<TQDBAO> TQDBSQLSelect::BuildTableAO(TQDBTableReference& Reference) {
  TQDBSQLTableObjects objects = CreateTableObjects(*ResultDataset, Reference.DatabaseName, Reference.TableName,
                                                   Reference.Password, Reference.InMemory);
  // The reference now owns the database object and must outlive the operator, which gets only a
  // plain pointer. Null means the query's own database is used.
  Reference.ExternalDBToFree = std::move(objects.Database);
  TQDBDatabase* database = Reference.ExternalDBToFree ? Reference.ExternalDBToFree.get() : ResultDataset->Database();
  return std::make_unique<TQDBAOTable>(Reference.TableName, Reference.Pseudonym, database, std::move(objects.Table));
}

std::unique_ptr<TQDBAO> TQDBSQLSelect::BuildSubqueryAO(TQDBTableReference& Reference, TQDBAO* ParentQueryAO,
                                                       TQDBCursor* ParentCursor, bool AllowNotAppliedConditions) {
  TQDBSQLUnion& subquery = *Reference.SubQuery;
  // A query block built with true here does not get the extra copying operator that BuildAOTree
  // adds to a result that is not live.
  std::unique_ptr<TQDBAO> AO =
      subquery.BuildAOTree(*ResultDataset, true, ParentQueryAO, ParentCursor, AllowNotAppliedConditions);
  FSubqueryHasNotAppliedConditions = !subquery.AllConditionsApplied();
  // The outer query orders and filters the rows of a TOP or a set operation through an
  // operator of its own: ORDER BY set on a TOP would pick its rows, and a condition
  // taken by one input of a UNION would leave the other unfiltered.
  if (AO->KeepsConditionsAbove()) AO = std::make_unique<TQDBAOTableExpr>(std::move(AO));
  AO->ShowAsDerivedTable(Reference.Pseudonym);
  return AO;
}

std::unique_ptr<TQDBAO> TQDBSQLSelect::BuildJoinAO(TQDBTableReference& Reference, TQDBAO* ParentQueryAO,
                                                   TQDBCursor* ParentCursor, bool AllowNotAppliedConditions) {
  std::unique_ptr<TQDBAO> left =
      BuildTableReferenceAO(*Reference.LeftTable, ParentQueryAO, ParentCursor, AllowNotAppliedConditions);
  std::unique_ptr<TQDBAO> right =
      BuildTableReferenceAO(*Reference.RightTable, ParentQueryAO, ParentCursor, AllowNotAppliedConditions);
  const bool outer = Reference.JoinType == ajtLeftOuter || Reference.JoinType == ajtRightOuter ||
                     Reference.JoinType == ajtFullOuter;
  TQDBFields list1, list2;
  if (!Reference.NaturalJoin && Reference.JoinType != ajtCross) {
    if (!Reference.UsingFields.empty()) {
      // Each USING name becomes one key on both sides: "a join t b using (id)" puts a.id into
      // list1 and b.id into list2. A pseudonym goes before the table name.
      for (const std::string& name : Reference.UsingFields) {
        TQDBSelectListItem item;
        item.FieldName = name;
        item.TableName = Reference.LeftTable->Pseudonym.empty() ? Reference.LeftTable->TableName
                                                                : Reference.LeftTable->Pseudonym;
        list1.Append(item);
        item.TableName = Reference.RightTable->Pseudonym.empty() ? Reference.RightTable->TableName
                                                                 : Reference.RightTable->Pseudonym;
        list2.Append(item);
      }
    } else {
      ExtractReferenceJoinConditions(Reference, *left, *right, list1.Items, list2.Items);
      // WHERE may supply keys to an inner join only. In an outer join a key decides which rows
      // count as unmatched, while WHERE has to filter after the unmatched rows were added.
      if (!outer && SearchCondition)
        SearchCondition->ExtractJoinConditions(left.get(), right.get(), list1.Items, list2.Items);
    }
  }
  std::unique_ptr<TQDBExpression> joinCondition;
  // The rest of an outer join's ON belongs to the matching and goes into the join operator. For an
  // inner join it can just as well filter the joined rows, which is done below.
  if (outer && HasConditionLeft(Reference.SearchCondition)) joinCondition = std::move(Reference.SearchCondition);
  auto AO = std::make_unique<TQDBAOJoin>(std::move(left), std::move(right), Reference.JoinType,
                                         Reference.NaturalJoin, &list1, &list2, std::move(joinCondition));
  if (!outer && Reference.SearchCondition) {
    Reference.SearchCondition->ApplyFilterParts(AO.get(), nullptr, nullptr, true, false);
    if (HasConditionLeft(Reference.SearchCondition))
      throw EQDBException(20270, "ON condition for JOIN is not applicable");
  }
  return AO;
}

void TQDBSQLSelect::ExtractReferenceJoinConditions(TQDBTableReference& Reference, TQDBAO& Left, TQDBAO& Right,
                                                   std::vector<TQDBSelectListItem>& List1,
                                                   std::vector<TQDBSelectListItem>& List2) {
  // A join with its own ON searches only that. Otherwise the ON conditions of its two sides are
  // searched for equalities that link Left and Right; both sides are built by now, so only what
  // their building left over is seen.
  if (Reference.SearchCondition) {
    Reference.SearchCondition->ExtractJoinConditions(&Left, &Right, List1, List2);
    return;
  }
  for (TQDBTableReference* side : {Reference.LeftTable.get(), Reference.RightTable.get()})
    if (side->SearchCondition) side->SearchCondition->ExtractJoinConditions(&Left, &Right, List1, List2);
}

}  // namespace qdb
