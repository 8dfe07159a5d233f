#pragma once
// TQDBExprNodeDateFunction: SYSDATE, CURRENT_DATE and CURRENT_TIME (the local date and
// time of the platform clock, read at every evaluation), TODATE and TOSTRING by a date
// format, and EXTRACT.

#include <memory>
#include <string_view>

#include "engine/foundation/text/DateFormater.h"
#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb {

class TQDBExprNodeDateFunction : public TQDBExprNode {
public:
  // SYSDATE, CURRENT_DATE, CURRENT_TIME: no children.
  explicit TQDBExprNodeDateFunction(TQDBDataOperator Op);
  // TODATE or TOSTRING of Node; the format is parsed here, so a bad one fails now.
  TQDBExprNodeDateFunction(TQDBDataOperator Op, TNodePtr Node, std::string_view FormatStr);
  // EXTRACT(ExtractField FROM ExtractSource).
  TQDBExprNodeDateFunction(TQDBDataOperator Op, TQDBDateTimeExtractField ExtractField, TNodePtr ExtractSource);

  // 30130 "Unknown operator: '%s'" for an operator that is no date function. TODATE
  // gives a time when the format has only time tokens, else a date when the result has
  // no time of day, else a date-time.
  TQDBVariant* GetDataValue() override;
  // 30287 "Unknown operator: '%s'" for an operator that is no date function.
  TQDBAdvancedFieldType GetDataType() override;
  // TOSTRING: the longest text of the format; 0 for the others.
  std::int32_t GetDataSize() override;

  std::unique_ptr<TDateFormater> DateFormater;  // TODATE and TOSTRING only
  TQDBDateTimeExtractField ExtractDateTimeField = dtefYear;

private:
  void EvaluateToDate();
  void EvaluateExtract();
};

}  // namespace qdb
