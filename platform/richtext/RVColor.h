#pragma once
// Colours as the settings and the document stream store them: 0x00BBGGRR.

#include <cstdint>

#include <QColor>

namespace plat {

using TColor = std::int32_t;

constexpr TColor clNone = 0x1FFFFFFF;  // no colour: a transparent background
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;

inline QColor ToQColor(TColor Color) {
  return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

inline TColor FromQColor(const QColor& Color) {
  return Color.red() | (Color.green() << 8) | (Color.blue() << 16);
}

}  // namespace plat
