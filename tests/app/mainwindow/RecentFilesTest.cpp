/*
 * Checks the list of recent books: its order, its limit of five and its way through one line of
 * delimited text and back. Add puts a path on top, whereas SetDelimitedText keeps the order of the
 * text. The doubling of ampersands for menu captions is tested apart from the list.
 */
#include "app/mainwindow/RecentFiles.h"

#include <gtest/gtest.h>

namespace larderix {
namespace {

using Strings = std::vector<std::string>;

TEST(RecentFilesTest, AddingPutsOnTopMovesUpAndDropsTheOldest) {
  struct Step {
    const char* Added;  // nullptr: Removed instead
    const char* Removed;
    Strings After;
  };
  // Letter case counts: "/B/1.lrx" stands beside "/b/1.lrx", and removing "/b/1.LRX" changes
  // nothing.
  const Step steps[] = {
      {"/b/1.lrx", nullptr, {"/b/1.lrx"}},
      {"/b/2.lrx", nullptr, {"/b/2.lrx", "/b/1.lrx"}},
      {"/b/1.lrx", nullptr, {"/b/1.lrx", "/b/2.lrx"}},
      {"/B/1.lrx", nullptr, {"/B/1.lrx", "/b/1.lrx", "/b/2.lrx"}},
      {"/b/3.lrx", nullptr, {"/b/3.lrx", "/B/1.lrx", "/b/1.lrx", "/b/2.lrx"}},
      {"/b/4.lrx", nullptr, {"/b/4.lrx", "/b/3.lrx", "/B/1.lrx", "/b/1.lrx", "/b/2.lrx"}},
      {"/b/5.lrx", nullptr, {"/b/5.lrx", "/b/4.lrx", "/b/3.lrx", "/B/1.lrx", "/b/1.lrx"}},
      {"/b/1.lrx", nullptr, {"/b/1.lrx", "/b/5.lrx", "/b/4.lrx", "/b/3.lrx", "/B/1.lrx"}},
      {nullptr, "/b/4.lrx", {"/b/1.lrx", "/b/5.lrx", "/b/3.lrx", "/B/1.lrx"}},
      {nullptr, "/b/1.LRX", {"/b/1.lrx", "/b/5.lrx", "/b/3.lrx", "/B/1.lrx"}},
  };
  TRecentFiles recent;
  for (const Step& step : steps) {
    if (step.Added) recent.Add(step.Added);
    else recent.Remove(step.Removed);
    EXPECT_EQ(recent.Items(), step.After) << (step.Added ? step.Added : step.Removed);
  }
}

TEST(RecentFilesTest, TheDelimitedTextGivesBackEveryPath) {
  const Strings paths = {"/b/Щи & каша.lrx", "/b/a b,c.lrx", "/b/\"quoted\".lrx", "/b/plain.lrx"};
  TRecentFiles recent;
  // Added from last to first, since each Add goes on top; the list then has the order of paths.
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) recent.Add(*it);
  TRecentFiles readBack;
  readBack.SetDelimitedText(recent.DelimitedText());
  EXPECT_EQ(readBack.Items(), paths);
}

TEST(RecentFilesTest, ADelimitedTextGivesAtMostFiveDistinctPaths) {
  TRecentFiles recent;
  // The second "/1" and the empty entry are skipped without using a place, so "/5" is the fifth
  // and "/6" falls away.
  recent.SetDelimitedText("/1,/2,/1,,/3,/4,/5,/6");
  EXPECT_EQ(recent.Items(), (Strings{"/1", "/2", "/3", "/4", "/5"}));
}

TEST(RecentFilesTest, MenuCaptionsDoubleEveryAmpersand) {
  EXPECT_EQ(MenuCaptionText("/b/Щи & каша && суп.lrx"), "/b/Щи && каша &&&& суп.lrx");
  EXPECT_EQ(MenuCaptionText("/b/plain.lrx"), "/b/plain.lrx");
}

}  // namespace
}  // namespace larderix
