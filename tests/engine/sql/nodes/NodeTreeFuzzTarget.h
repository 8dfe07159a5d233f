#pragma once
// The node trees' fuzz target: the input drives the building of a tree (depth up to 6)
// of constants of every storage type, column references into a small table, ROWNUM,
// comparisons (plain and over a subquery) and Boolean nodes of every operator, bound
// to one of the table's records. The tree is asked its type and size and evaluated
// twice: only engine and platform errors may come out, and a tree without ROWNUM gives
// the same value both times.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qdb::test {

struct NodeTable;

class NodeTreeFuzzer {
public:
  NodeTreeFuzzer();
  ~NodeTreeFuzzer();
  NodeTreeFuzzer(const NodeTreeFuzzer&) = delete;
  NodeTreeFuzzer& operator=(const NodeTreeFuzzer&) = delete;

  // Aborts (through a failed check) on a fault; returns 0 otherwise.
  int Run(const std::uint8_t* Data, std::size_t Size);

private:
  std::unique_ptr<NodeTable> FTable;
};

}  // namespace qdb::test
