#pragma once
// The version of the book format this program writes into every new book; no older
// book file of a higher version is read.

#include <cstdint>

namespace larderix {

inline constexpr std::uint16_t BookFormatVersion = 7;

}  // namespace larderix
