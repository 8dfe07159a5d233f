#pragma once
// Walking a ";"-separated list of field names.

#include <cstddef>
#include <string>

namespace plat {

// The name that starts at Pos, without surrounding blanks; Pos moves past it and its
// ";". The list is done when Pos reaches its length.
std::string ExtractFieldName(const std::string& Fields, std::size_t& Pos);

}  // namespace plat
