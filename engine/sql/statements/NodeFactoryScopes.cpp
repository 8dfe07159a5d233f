/*
 * Swaps the parser's node factories for the length of a scope: each constructor saves the factory
 * in force before installing its own, and the destructor moves the saved one back. Scopes must
 * therefore end in the reverse order of their creation.
 */
#include "engine/sql/statements/NodeFactoryScopes.h"

#include "engine/sql/algebra/AggregateNodeFactory.h"
#include "engine/sql/algebra/QDBExprNodeSubquery.h"
#include "engine/sql/statements/SubqueryCommand.h"

namespace qdb {

TSubqueryFactoryScope::TSubqueryFactoryScope(TQDBDataSet& Query) : FPrevious(SubqueryNodeFactory()) {
  // Query is captured by reference, so it must outlive the installed factory.
  SetSubqueryNodeFactory([&Query](TQDBLexer& Lexer, void*, bool MustHaveOneRow, bool MustHaveOneField) {
    return std::make_unique<TQDBExprNodeSubquery>(MustHaveOneField, MustHaveOneRow,
                                                  std::make_unique<TQDBSubqueryCommand>(Lexer, Query));
  });
}

TSubqueryFactoryScope::~TSubqueryFactoryScope() { SetSubqueryNodeFactory(std::move(FPrevious)); }

TAggregateFactoryScope::TAggregateFactoryScope(bool Allowed) : FPrevious(AggregateNodeFactory()) {
  SetAggregateNodeFactory(Allowed ? AggregatedNodeMaker() : TQDBAggregateNodeFactory());
}

TAggregateFactoryScope::~TAggregateFactoryScope() { SetAggregateNodeFactory(std::move(FPrevious)); }

}  // namespace qdb
