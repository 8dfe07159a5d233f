#pragma once
// TKeptParameterValues: the constants of a parsed statement that stand for parameter
// values, so that the statement can run again on new values without being parsed
// again. It covers the statement only when every parameter token of its command became
// one of them: a parameter used as a name, or a value the parse depended on (a LIKE
// pattern, a partial key), leaves it uncovered, and the statement is parsed every run.

#include <cstdint>
#include <map>
#include <vector>

namespace qdb {

class TQDBExprNode;
class TQDBExprNodeConst;
class TQDBVariant;

class TKeptParameterValues {
public:
  // Notes the parameter constants of the expression tree under Node (none for nullptr).
  void Collect(TQDBExprNode* Node);
  // The constants parsed from a copy of a token's value (a statement's internal query
  // on a tokenizer of its own) take the value of the original token instead: Originals
  // maps each copy to it.
  void Redirect(const std::map<const TQDBVariant*, const TQDBVariant*>& Originals);
  // Every one of the command's ParameterTokens was noted, each as one constant.
  bool CoversAll(std::int32_t ParameterTokens) const;
  // Gives each constant its parameter's current value. A null parameter was parsed into
  // a null of its type, which a value of the same kind (the tokenizer's rebinding keeps
  // kinds) leaves as it is.
  void Rebind() const;

private:
  std::vector<TQDBExprNodeConst*> FConstants;
};

}  // namespace qdb
