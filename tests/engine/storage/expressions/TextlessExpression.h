#pragma once
// TextlessExpression: the base of the expression doubles that are built from their
// parts and parse no text; a parse request is a fault of the test that makes it.

#include <stdexcept>
#include <string>

#include "engine/storage/expressions/QDBBaseExpression.h"

namespace qdb::test {

class TextlessExpression : public TQDBBaseExpression {
public:
  void ParseForFilter(TQDBCursor*, const std::string&, bool, bool) override { Refuse(); }
  void ParseForLocate(TQDBCursor*, const std::string&, const plat::TVariant&, bool, bool) override { Refuse(); }
  void ParseForIsAnyRecordMatchCondition(TQDBCursor*, const std::string&, TQDBDataOperator,
                                         const TQDBVariant&) override {
    Refuse();
  }

private:
  [[noreturn]] static void Refuse() { throw std::logic_error("this expression double parses no text"); }
};

}  // namespace qdb::test
