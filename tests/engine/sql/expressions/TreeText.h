#pragma once
// A node tree printed compactly for tables of cases: OP/flags(children, ...), where the
// flags are c (case-insensitive), p (partial key), 3 (three-valued comparison), A or Y
// (ALL or ANY), and e<x> (LIKE escape); constants as type:value ("i32:1", "str:'a'",
// "null:i32"), fields as [table.]name.

#include <string>

#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb::test {

std::string TreeText(const TQDBExprNode* Node);

}  // namespace qdb::test
