/*
 * Supplies the error codes with which the shared column constraint code reads and writes this
 * kind; the count width of 1 limits each name to 254 characters.
 */
#include "engine/storage/catalog/QDBConstraintDefNotNull.h"

namespace qdb {

const TQDBConstraintDefNotNull::TElementCodes TQDBConstraintDefNotNull::kReadCodes = {
    10249, 10250, 10251, {1, 10252, 10253}, {1, 10254, 10255}, {1, 10256, 10257}};
const TQDBConstraintDefNotNull::TElementCodes TQDBConstraintDefNotNull::kWriteCodes = {
    10240, 10241, 10242, {1, 10243, 10244}, {1, 10245, 10246}, {1, 10247, 10248}};

}  // namespace qdb
