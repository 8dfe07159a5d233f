#pragma once
// The reserved words live with the component layer, which quotes names in the SQL
// scripts it writes; the lexer reads them from there.
#include "engine/components/sqlwords/ReservedWord.h"
