/*
 * Creates SQL expressions for the storage engine and tells computed column defaults from plain
 * texts, through one shared service object that is registered and unregistered together with the
 * LASTAUTOINC opener.
 */
#include "engine/sql/expressions/QDBSQLExpressionService.h"

#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/expressions/QDBLastAutoincTableComponent.h"

namespace qdb {

std::unique_ptr<TQDBBaseExpression> TQDBSQLExpressionService::Create() { return std::make_unique<TQDBExpression>(); }

bool TQDBSQLExpressionService::IsDefaultValueExpression(const TQDBVariant& Value) {
  if (Value.IsNull() || !(Value.IsStringDataType() || Value.IsWideStringDataType())) return false;
  const std::u16string text = Value.AsWideString();
  if (text.empty()) return false;
  TQDBExpression expression;
  if (!expression.ParseForDefaultValueExpression(text) || expression.IsFieldsExpression()) return false;
  // Evaluated only once it is known that no field is named. The text 5 gives 5 and is no
  // expression; 2+3 gives 5, which differs. NULL counts as an empty text and so differs too.
  TQDBVariant* value = expression.GetValue(true);
  if (value == nullptr) return false;
  const std::u16string valueText = value->IsNull() ? std::u16string() : value->AsWideString();
  return valueText != text;
}

namespace {

TQDBSQLExpressionService& TheService() {
  static TQDBSQLExpressionService service;
  return service;
}

}  // namespace

void RegisterSQLExpressionService() {
  RegisterExpressionService(&TheService());
  RegisterLastAutoincTableOpener(&TQDBLastAutoincTableComponent::Open);
}

void UnregisterSQLExpressionService() {
  // If another service has been registered meanwhile, both registrations are left alone.
  if (ExpressionService() != &TheService()) return;
  RegisterExpressionService(nullptr);
  RegisterLastAutoincTableOpener(nullptr);
}

}  // namespace qdb
