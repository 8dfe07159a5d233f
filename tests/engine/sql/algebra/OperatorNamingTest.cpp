// The names an operator gives its columns and its ordering: repeated column names made
// unique, and ordering texts turned into lists and back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/algebra/QDBIndexFieldLists.h"
#include "engine/sql/algebra/UniqueColumnNames.h"

namespace qdb::test {
namespace {

std::string Joined(const plat::TStrings& List) {
  std::string text;
  for (int i = 0; i < List.Count(); ++i) text += (i ? "," : "") + List[i];
  return text;
}

TEST(OperatorNamingTest, RepeatedColumnNamesAreNumbered) {
  struct Case {
    std::vector<TColumnName> Columns;
    std::vector<std::string> Expected;
  };
  const Case cases[] = {
      {{{"ID"}, {"id"}, {"Id"}, {"ID"}}, {"ID", "id_1", "Id_12", "ID_123"}},
      {{{"A"}, {"B"}, {"C"}}, {"A", "B", "C"}},
      // A name made by the rule can itself be taken already.
      {{{"X"}, {"X_1"}, {"X"}}, {"X", "X_1", "X_12"}},
      // Hidden columns are renamed first, so a visible column keeps its name.
      {{{"N"}, {"N", true}, {"M"}, {"N"}}, {"N", "N_1", "M", "N_12"}},
      {{{"K", true}, {"K"}}, {"K", "K_1"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<TColumnName> columns = c.Columns;
    MakeColumnNamesUnique(columns);
    std::vector<std::string> names;
    for (const TColumnName& column : columns) names.push_back(column.Name);
    EXPECT_EQ(names, c.Expected);
  }
}

TEST(OperatorNamingTest, OrderingTextsAndListsConvertBothWays) {
  struct Case {
    std::string Fields, Desc, CaseIns;
    std::string Names, Directions, Cases;
    // The texts built back from the lists (names in upper case).
    std::string BackFields, BackDesc, BackCaseIns;
  };
  const Case cases[] = {
      {"a; b ;C", "B", "c;a", "A,B,C", "ASC,DESC,ASC", "NO_CASE,CASE,NO_CASE", "A;B;C", "B", "A;C"},
      {"x", "", "", "X", "ASC", "CASE", "X", "", ""},
      // A descending name that is not among the fields marks nothing.
      {"x;y", "z", "", "X,Y", "ASC,ASC", "CASE,CASE", "X;Y", "", ""},
      {"", "", "", "", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Fields);
    plat::TStringList names, directions, caseRules;
    directions.Add("left over");
    ParseIndexFieldLists(c.Fields, c.Desc, c.CaseIns, names, directions, caseRules);
    EXPECT_EQ(Joined(names), c.Names);
    EXPECT_EQ(Joined(directions), c.Directions);
    EXPECT_EQ(Joined(caseRules), c.Cases);
    const TQDBIndexFieldTexts texts = BuildIndexFieldTexts(names, directions, caseRules);
    EXPECT_EQ(texts.Fields, c.BackFields);
    EXPECT_EQ(texts.DescFields, c.BackDesc);
    EXPECT_EQ(texts.CaseInsFields, c.BackCaseIns);
  }
}

}  // namespace
}  // namespace qdb::test
