#pragma once
// Factories standing in for SELECT execution while a test runs: a subquery node that
// records the demands it was made with and reads its query up to the ")" that closes
// what encloses it (or up to the word STOP), and an aggregate node that records its
// operator, DISTINCT and argument. Both print into a shared log.

#include <string>
#include <vector>

#include "engine/sql/expressions/QDBNodeFactories.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "tests/engine/sql/expressions/TreeText.h"

namespace qdb::test {

class RecordedNode : public TQDBExprNode {
public:
  RecordedNode() : TQDBExprNode(true, false) {}
  TQDBVariant* GetDataValue() override { return &Value; }
};

class RecordingFactories {
public:
  RecordingFactories() {
    SetSubqueryNodeFactory([this](TQDBLexer& Lexer, void*, bool OneRow, bool OneField) {
      Log.push_back(std::string("subquery") + (OneRow ? " one-row" : "") + (OneField ? " one-field" : ""));
      TToken token;
      std::int32_t depth = 0;
      while (Lexer.GetCurrentToken(token)) {
        if (token.TokenType == tktRightParenthesis && depth == 0) break;
        if (token.TokenType == tktString && token.Text == u"STOP") break;
        if (token.TokenType == tktLeftParenthesis) ++depth;
        if (token.TokenType == tktRightParenthesis) --depth;
        Lexer.GetNextToken(token);
      }
      return std::make_unique<RecordedNode>();
    });
    SetAggregateNodeFactory([this](TQDBDataOperator Operator, bool Distinct, TQDBExprNode::TNodePtr Argument) {
      Log.push_back("aggregate " + OperatorToText(Operator) + (Distinct ? " distinct " : " ") + TreeText(Argument.get()));
      auto node = std::make_unique<RecordedNode>();
      if (Argument) node->Children.push_back(std::move(Argument));
      return node;
    });
  }
  ~RecordingFactories() {
    SetSubqueryNodeFactory(nullptr);
    SetAggregateNodeFactory(nullptr);
  }
  RecordingFactories(const RecordingFactories&) = delete;
  RecordingFactories& operator=(const RecordingFactories&) = delete;

  std::vector<std::string> Log;
};

}  // namespace qdb::test
