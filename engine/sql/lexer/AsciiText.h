#pragma once
// The ASCII case rule lives with the reserved words in the component layer.
#include "engine/components/sqlwords/AsciiText.h"
