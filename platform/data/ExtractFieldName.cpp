/*
 * Cuts one name per call out of a list, with Pos as the only state between calls.
 */
#include "platform/data/ExtractFieldName.h"

namespace plat {

std::string ExtractFieldName(const std::string& Fields, std::size_t& Pos) {
  std::size_t end = Fields.find(';', Pos);
  if (end == std::string::npos) end = Fields.size();
  std::size_t first = Pos;
  std::size_t last = end;
  while (first < last && static_cast<unsigned char>(Fields[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(Fields[last - 1]) <= ' ') --last;
  // For "A; B" Pos goes from 0 to 2 and then to 4, the length, yielding "A" and "B".
  Pos = end < Fields.size() ? end + 1 : end;
  return Fields.substr(first, last - first);
}

}  // namespace plat
