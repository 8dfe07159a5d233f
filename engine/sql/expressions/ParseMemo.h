#pragma once
// TParseMemo: what the rules that backtracking alternatives share gave at each start
// token during one parse. A rule that failed at a token fails there again at once; a
// node that a rule built and a caller then gave up comes back here (through the
// deleter of TParsedNode) and is handed to the next caller of that rule at that token,
// so no stretch of tokens is parsed twice the same way. A node that a caller changed
// (a partial-key mark cut off, a LIKE pattern shortened) is forgotten first and is
// never handed back.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qdb {

class TQDBExprNode;
class TParseMemo;

enum class TParseRule : std::uint8_t { ValueExpression, ValueExpressionPrimary, CharacterPrimary, DateTimeValue };

// Gives the node back to the memo of the parse that made it (or frees it without one).
struct TParsedNodeDeleter {
  TParseMemo* Memo = nullptr;
  void operator()(TQDBExprNode* Node) const noexcept;
};
using TParsedNode = std::unique_ptr<TQDBExprNode, TParsedNodeDeleter>;

class TParseMemo {
public:
  enum class TOutcome { Unknown, Failed, Found };
  struct TLookup {
    TOutcome Outcome = TOutcome::Unknown;
    TQDBExprNode* Node = nullptr;  // owned by the caller when found
    std::int32_t End = 0;          // the token after the rule's text
  };

  TParseMemo() = default;
  TParseMemo(const TParseMemo&) = delete;
  TParseMemo& operator=(const TParseMemo&) = delete;
  ~TParseMemo() { Clear(); }

  TLookup Take(TParseRule Rule, std::int32_t Start);
  void RecordFailure(TParseRule Rule, std::int32_t Start);
  // Node was given to the caller of Rule at Start, which read up to End.
  void RecordSuccess(TParseRule Rule, std::int32_t Start, std::int32_t End, const TQDBExprNode* Node);
  // Node is about to change: it is never handed back.
  void Forget(const TQDBExprNode* Node) { FBoxOfNode.erase(Node); }
  // Keeps a node that rules gave for them; frees the rest, keeping such nodes below it.
  void Discard(TQDBExprNode* Node) noexcept;
  // Frees every node kept and forgets everything (at the end of a parse).
  void Clear();

private:
  struct TSlot {
    bool Failed = false;
    std::int32_t Box = -1;
    std::int32_t End = 0;
  };
  // Every rule that gave one node shares one box: the node lies in it while no caller
  // holds it.
  std::vector<TQDBExprNode*> FBoxes;
  std::unordered_map<const TQDBExprNode*, std::int32_t> FBoxOfNode;
  std::map<std::pair<TParseRule, std::int32_t>, TSlot> FSlots;
};

}  // namespace qdb
