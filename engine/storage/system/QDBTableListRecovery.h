#pragma once
// TQDBTableListRecovery: the items of a table list that cannot be read whole, taken
// from the pages of its chain that still read, for a repair. The chain is followed
// from its start page through the page headers; where a page cannot be read, the
// chain goes on at the one page of the list in use that no other page of the list
// leads to (only pages the free-space maps mark used count, as a freed page may hold
// an older list). Items lie at fixed places of the chain, so each item whose bytes
// all lie on pages read is taken, when it reads as an item (a name, an ID, start
// pages inside the file); an item that touches an unreadable page is lost with its
// table, whose name lay there too.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/system/QDBTableListFile.h"

namespace qdb {

class TQDBDiskPageManager;

class TQDBTableListRecovery {
public:
  TQDBTableListRecovery(TQDBDiskPageManager& Pages, std::int32_t StartPageNo);

  const std::vector<TQDBTableListItem>& Items() const { return FItems; }
  // The repair log's line: how many tables were found again, and how many were lost
  // when the list's own size could be read.
  std::string Summary() const;

private:
  // The list's pages in chain order; -1 where the page of that place is not known.
  std::vector<std::int32_t> ChainPages(std::int32_t StartPageNo);
  // The chain's bytes, and which of them were read.
  void ReadChain(const std::vector<std::int32_t>& Pages);
  void TakeItems();

  TQDBDiskPageManager& LPages;
  std::vector<std::uint8_t> FBytes;
  std::vector<bool> FRead;
  // The count of items the list's header names; -1 when it could not be read.
  std::int32_t FStoredCount = -1;
  std::vector<TQDBTableListItem> FItems;
};

}  // namespace qdb
