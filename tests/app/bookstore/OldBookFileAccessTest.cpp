// The old book is only ever read: through the file layer it is opened read-only,
// never written, cut, synced, renamed or removed, and closed again, whatever the
// reading meets.

#include <gtest/gtest.h>

#include <cerrno>

#include <filesystem>
#include <string>
#include <vector>

#include "app/bookstore/OldBookFile.h"
#include "tests/app/bookstore/FileCallLog.h"
#include "tests/app/bookstore/OldBookReading.h"
#include "tests/support/FileFaults.h"

namespace larderix {
namespace {

TEST(OldBookFileAccess, EveryFileIsOpenedReadOnlyAndLeftAsItWas) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(test::OldBookPath(""))) {
    if (entry.path().extension() == ".bin") files.push_back(entry.path().string());
  }
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string before = test::FileBytes(file);
    test::TConversionDesk desk;
    {
      test::TFileCallLog log({file});
      (void)test::ReadOldBook(file, desk);
      const std::string name = std::filesystem::path(file).filename().string();
      EXPECT_EQ(log.Calls(), (std::vector<std::string>{"open " + name + " read-only", "close " + name}));
    }
    EXPECT_EQ(test::FileBytes(file), before);
  }
}

// A read that the system fails ends the reading as a damaged file does, with the
// file's read error; the items before it are kept as the file holds them.
TEST(OldBookFileAccess, ASystemReadErrorEndsInTheReadError) {
  using qdb::test::FileFaults;
  const std::string path = test::OldBookPath("six-items-v1.bin");
  test::TConversionDesk desk;
  const test::TReadBook intact = test::ReadOldBook(path, desk);
  ASSERT_EQ(intact.Items.size(), 6u);
  for (int passing : {0, 2, 20, 60}) {
    SCOPED_TRACE(std::to_string(passing) + " reads before the failing one");
    FileFaults faults;
    for (int i = 0; i < passing; ++i) faults.Limit(FileFaults::Call::PRead, std::size_t(1) << 30);
    faults.Fail(FileFaults::Call::PRead, EIO);
    const test::TReadBook book = test::ReadOldBook(path, desk);
    EXPECT_TRUE(book.ReadError);
    ASSERT_LT(book.Items.size(), 6u);
    for (std::size_t i = 0; i < book.Items.size(); ++i) EXPECT_EQ(book.Items[i]->Summary, intact.Items[i]->Summary);
  }
}

}  // namespace
}  // namespace larderix
