#pragma once
// TQDBSQLParams: the parameter values a script is tokenized with, in the order they
// were added ("?" binds by that position, ":Name" by name).

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/sql/lexer/QDBSQLParam.h"

namespace qdb {

class TQDBSQLParams {
public:
  std::int32_t Count() const { return static_cast<std::int32_t>(FParamList.size()); }
  // plat::EListError for a position outside the list.
  TQDBSQLParam& Items(std::int32_t Index);
  const TQDBSQLParam& Items(std::int32_t Index) const;

  // A new null parameter of type bftUnknown without a name, appended; the caller names
  // and fills it.
  TQDBSQLParam& AddCreated();
  void Clear() { FParamList.clear(); }

  // The first parameter of that name, its ASCII letters compared without regard to
  // case; nullptr when none.
  TQDBSQLParam* GetParamByName(std::u16string_view Name);
  const TQDBSQLParam* GetParamByName(std::u16string_view Name) const;

private:
  std::vector<std::unique_ptr<TQDBSQLParam>> FParamList;
};

}  // namespace qdb
