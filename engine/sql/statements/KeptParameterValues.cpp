/*
 * Gathers the constants of an expression tree that read a parameter, then refreshes those same
 * nodes in place for a later run. The list holds bare pointers, so the tree must outlive it.
 * Redirect has to precede Rebind wherever constants still point at copied values.
 */
#include "engine/sql/statements/KeptParameterValues.h"

#include <set>

#include "engine/sql/nodes/QDBExprNodeConst.h"

namespace qdb {

void TKeptParameterValues::Collect(TQDBExprNode* Node) {
  if (Node == nullptr) return;
  if (auto* constant = dynamic_cast<TQDBExprNodeConst*>(Node); constant != nullptr && constant->Parameter != nullptr)
    FConstants.push_back(constant);
  for (const auto& child : Node->Children) Collect(child.get());
}

void TKeptParameterValues::Redirect(const std::map<const TQDBVariant*, const TQDBVariant*>& Originals) {
  for (TQDBExprNodeConst* constant : FConstants)
    if (const auto found = Originals.find(constant->Parameter); found != Originals.end())
      constant->Parameter = found->second;
}

bool TKeptParameterValues::CoversAll(std::int32_t ParameterTokens) const {
  // Each token has a value of its own: a token whose value two constants hold would
  // hide one that none holds.
  std::set<const TQDBVariant*> values;
  for (const TQDBExprNodeConst* constant : FConstants) values.insert(constant->Parameter);
  // Three tokens but constants on values a, a and b give a set of two against a list of three, so
  // the answer is false.
  return values.size() == FConstants.size() && static_cast<std::int32_t>(values.size()) == ParameterTokens;
}

void TKeptParameterValues::Rebind() const {
  for (TQDBExprNodeConst* constant : FConstants)
    if (!constant->Parameter->IsNull()) constant->Value.Assign(*constant->Parameter, true);
}

}  // namespace qdb
