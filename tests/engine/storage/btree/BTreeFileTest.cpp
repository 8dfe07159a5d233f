// A tree committed to a database file is read back by another process.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <sstream>
#include <vector>

#include "engine/storage/btree/QDBBTreePage.h"
#include "engine/storage/btree/QDBBTreePositions.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "tests/engine/storage/btree/IntKeyRef.h"
#include "tests/engine/storage/btree/TreeStore.h"
#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace qdb::test {
namespace {

constexpr TQDBPositionErrors kErrors{1, 2, "no tree", 3, 4, 5, 6};

// The entries of the tree in index order, one "key:page.item" each, after the tree's
// integrity check.
std::string ListTree(TQDBPageManager& Pages, std::int32_t Root) {
  IntKeyRef keys;
  {
    // The root page object lives only in this block, so it is gone before the walk below starts.
    TQDBBTreePage root(Pages, keys, 0, Root);
    TQDBKeyPath path;
    root.CheckIntegrity(0, path);
  }
  TQDBBTreePositions positions(Pages, keys, kErrors);
  TQDBKeyPath position;
  std::ostringstream list;
  // The position is a path through the tree whose last item names the leaf page and the entry in
  // it; each step moves it on in place.
  for (bool more = positions.GetFirstIndexPosition(0, Root, position); more;
       more = positions.NextIndexPosition(0, position)) {
    TQDBBTreePage leaf(Pages, keys, 0, position.LastItem().PageNo);
    const std::uint8_t* key = leaf.GetPKey(position.LastItem().EntryNo);
    const std::uint8_t* reference = leaf.GetPReference(position.LastItem().EntryNo);
    // The first key byte is the NULL flag, with the integer after it in little-endian order. The
    // reference is a four-byte page number and a two-byte item number, so key 250 of record 12 on
    // page 7 prints as "250:7.12".
    list << (key[0] ? std::string("NULL") : std::to_string(GetLittleEndian<std::int32_t>(key + 1))) << ':'
         << GetLittleEndian<std::int32_t>(reference) << '.' << GetLittleEndian<std::uint16_t>(reference + 4) << ' ';
  }
  return list.str();
}

// args: path, root page number. Prints the tree's entries.
QDB_CHILD_SCENARIO(ListTree) {
  // The child opens the file with a manager of its own, so what it lists can come only from the
  // file. It must print a single line, since the parent reads just one.
  TQDBDiskPageManager manager;
  OpenDisk(manager, args.at(0));
  std::cout << ListTree(manager, std::stoi(args.at(1))) << std::endl;
  return 0;
}

TEST(BTreeFileTest, ACommittedTreeIsReadByAnotherProcess) {
  TempDir dir;
  const std::string path = dir.File("tree.qdb");
  std::int32_t root;
  std::string expected;
  {
    TQDBDiskPageManager manager;
    manager.CreateAndOpenDatabase(path, {}, 512, 8);
    IntKeyRef keys;
    root = CreateTree(manager, keys, 0);
    // A fixed seed gives the same tree in every run.
    std::mt19937 random(3);
    std::vector<std::int32_t> values(3000);
    for (std::uint16_t i = 0; i < values.size(); ++i) {
      // 3000 entries share at most 500 values, about six to a key, so the record reference is what
      // tells the duplicates apart.
      values[i] = std::int32_t(random() % 500);
      // The page object is made anew for each insert from the same number, so the test relies on
      // the root keeping its page number however far the tree grows.
      TQDBBTreePage page(manager, keys, 0, root);
      TQDBKeyPath path;
      page.InsertLeafEntry(0, IntKeyRef::Key(values[i]).data(), RecordReference(7, i).data(), path);
    }
    manager.ApplyChanges(0);
    // Takes entries 0, 3, 6 up to 2997, a thousand in all, and deletes each by its key together
    // with its reference.
    for (std::uint16_t i = 0; i < values.size(); i += 3) {
      TQDBBTreePage page(manager, keys, 0, root);
      TQDBKeyPath path;
      ASSERT_TRUE(page.DeleteLeafEntry(0, IntKeyRef::Key(values[i]).data(), RecordReference(7, i).data(), path));
    }
    manager.ApplyChanges(0);
    // Listed after the second commit, and the manager is closed before the child opens the same
    // file.
    expected = ListTree(manager, root);
    manager.CloseDatabase();
  }
  ChildProcess child = ChildProcess::Start("ListTree", {path, std::to_string(root)});
  EXPECT_EQ(child.ReadLine(), expected);
  EXPECT_EQ(child.Wait(), 0);
  // Each entry ends in one space, so this counts entries: 3000 less 1000. It also keeps two
  // equally empty lists from passing.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), ' '), 2000);
}

}  // namespace
}  // namespace qdb::test
