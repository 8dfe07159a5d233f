#pragma once
// The book of 50,000 recipes that the book window's benchmarks share (four bodies of
// 0.5 to 2 KB in several styles, links, a picture in one recipe in ten, in 20 sections
// of 10 sub-sections each), with the same rows in a SQLite file. It is generated once
// into the temporary folder and kept for later runs; the engine must be running. A
// benchmark that needs other pictures names a folder of its own and sets them.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/testbook/MakeTestBook.h"

namespace larderix::bench {

struct TGeneratedBook {
  std::string Path;
  std::string SQLitePath;
  // The recipes' rows follow the sections' and sub-sections': the first recipe's ID.
  std::int32_t FirstRecipeID = 20 + 200 + 1;
  int Recipes = 50000;
};

inline TGeneratedBook GeneratedBook(
    const std::string& Folder = "larderix-book-window-bench-1",
    const std::function<void(larderix::test::TTestBookOptions&)>& Pictures = {}) {
  const auto folder = std::filesystem::temp_directory_path() / Folder;
  std::filesystem::create_directories(folder);
  TGeneratedBook book{(folder / "book.lrx").string(), (folder / "book.sqlite").string()};
  const auto done = folder / "complete";
  if (std::filesystem::exists(done)) return book;
  larderix::test::TTestBookOptions options;
  options.Recipes = book.Recipes;
  options.Sections = 20;
  options.SubSections = 10;
  options.MinBodyBytes = 500;
  options.MaxBodyBytes = 2000;
  options.TextStyles = 6;
  options.ParaStyles = 3;
  options.Links = true;
  options.PictureEvery = 10;
  options.SQLiteFile = book.SQLitePath;
  if (Pictures) Pictures(options);
  const auto start = std::chrono::steady_clock::now();
  larderix::test::MakeTestBook(book.Path, options);
  std::printf("generated the book in %.1f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  if (std::FILE* stamp = std::fopen(done.c_str(), "w")) std::fclose(stamp);
  return book;
}

}  // namespace larderix::bench
