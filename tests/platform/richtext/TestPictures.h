/*
 * Pairs picture files in the tests' data directory with the format and size expected of them, and
 * gives tests a way from a bare file name to a full path and a loaded graphic.
 */
#pragma once
// The small pictures in the tests' data, one per format, loaded once.

#include <memory>
#include <string>

#include "platform/richtext/Graphic.h"

namespace plat::test {

struct TTestPicture {
  const char* FileName;
  TGraphicFormat Format;
  int Width;
  int Height;
};

inline constexpr TTestPicture TestPictures[] = {
    {"picture.bmp", TGraphicFormat::gfBitmap, 6, 4}, {"picture.jpg", TGraphicFormat::gfJPEG, 6, 4},
    {"picture.gif", TGraphicFormat::gfGIF, 1, 1},    {"picture.png", TGraphicFormat::gfPNG, 6, 4},
    {"picture.ico", TGraphicFormat::gfIcon, 6, 4},   {"picture.emf", TGraphicFormat::gfEMF, 32, 24},
    {"picture.wmf", TGraphicFormat::gfWMF, 96, 48},
};

// The directory is joined by adjacent string literals, so QDB_TESTS_DIR must expand to a quoted
// literal.
inline std::string TestDataPath(const std::string& Name) { return std::string(QDB_TESTS_DIR "/platform/richtext/data/") + Name; }

inline std::shared_ptr<const TGraphic> LoadTestPicture(const char* FileName) {
  return std::make_shared<const TGraphic>(TGraphic::LoadFromFile(TestDataPath(FileName)));
}

}  // namespace plat::test
