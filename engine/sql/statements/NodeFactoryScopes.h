#pragma once
// The places of a statement where SQL allows subqueries or aggregates: while a scope
// lives, the parser on this thread builds them (or, for a scope that forbids them,
// refuses them); the factory set before comes back when it ends. Nested scopes follow
// nested queries: a subquery in a select list parses its own WHERE without aggregates.

#include "engine/sql/expressions/QDBNodeFactories.h"

namespace qdb {

class TQDBDataSet;

// Subqueries run for Query, the query component of the statement being parsed.
class TSubqueryFactoryScope {
public:
  explicit TSubqueryFactoryScope(TQDBDataSet& Query);
  ~TSubqueryFactoryScope();
  TSubqueryFactoryScope(const TSubqueryFactoryScope&) = delete;
  TSubqueryFactoryScope& operator=(const TSubqueryFactoryScope&) = delete;

private:
  TQDBSubqueryNodeFactory FPrevious;
};

class TAggregateFactoryScope {
public:
  explicit TAggregateFactoryScope(bool Allowed);
  ~TAggregateFactoryScope();
  TAggregateFactoryScope(const TAggregateFactoryScope&) = delete;
  TAggregateFactoryScope& operator=(const TAggregateFactoryScope&) = delete;

private:
  TQDBAggregateNodeFactory FPrevious;
};

}  // namespace qdb
