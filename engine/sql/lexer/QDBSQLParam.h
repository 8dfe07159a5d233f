#pragma once
// TQDBSQLParam: a named value that an SQL script's parameter binds to.

#include <string>

#include "engine/foundation/values/QDBVariant.h"

namespace qdb {

class TQDBSQLParam : public TQDBVariant {
public:
  TQDBSQLParam() : TQDBVariant(bftUnknown) {}

  std::u16string Name;
};

}  // namespace qdb
