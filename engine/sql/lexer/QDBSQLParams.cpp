/*
 * Owns the parameters in the order they were added and finds them by position or by name. They are
 * allocated one by one, so a reference from AddCreated stays valid while the list grows, until
 * Clear or the list's destruction.
 */
#include "engine/sql/lexer/QDBSQLParams.h"

#include <utility>

#include "engine/sql/lexer/AsciiText.h"
#include "platform/rtl/Exception.h"

namespace qdb {

TQDBSQLParam& TQDBSQLParams::Items(std::int32_t Index) {
  return const_cast<TQDBSQLParam&>(std::as_const(*this).Items(Index));
}

const TQDBSQLParam& TQDBSQLParams::Items(std::int32_t Index) const {
  // Positions count from 0, so the first "?" reads Items(0).
  if (Index < 0 || Index >= Count()) throw plat::EListError(Index);
  return *FParamList[Index];
}

TQDBSQLParam& TQDBSQLParams::AddCreated() {
  FParamList.push_back(std::make_unique<TQDBSQLParam>());
  return *FParamList.back();
}

TQDBSQLParam* TQDBSQLParams::GetParamByName(std::u16string_view Name) {
  return const_cast<TQDBSQLParam*>(std::as_const(*this).GetParamByName(Name));
}

const TQDBSQLParam* TQDBSQLParams::GetParamByName(std::u16string_view Name) const {
  for (const auto& param : FParamList) {
    if (AsciiSameText(param->Name, Name)) return param.get();
  }
  return nullptr;
}

}  // namespace qdb
