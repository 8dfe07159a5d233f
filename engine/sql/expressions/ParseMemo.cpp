/*
 * Remembers per rule and start token whether parsing failed or which node it gave, and keeps
 * given-up nodes for reuse. Take moves a node out of its box, and the deleter brings it back
 * through Discard.
 */
#include "engine/sql/expressions/ParseMemo.h"

#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb {

void TParsedNodeDeleter::operator()(TQDBExprNode* Node) const noexcept {
  if (Memo != nullptr) {
    Memo->Discard(Node);
  } else {
    delete Node;
  }
}

TParseMemo::TLookup TParseMemo::Take(TParseRule Rule, std::int32_t Start) {
  auto slot = FSlots.find({Rule, Start});
  if (slot == FSlots.end()) return {};
  if (slot->second.Failed) return {TOutcome::Failed, nullptr, Start};
  TQDBExprNode*& kept = FBoxes[slot->second.Box];
  if (kept == nullptr) return {};  // a caller holds it: the rule runs again
  TQDBExprNode* node = kept;
  kept = nullptr;
  return {TOutcome::Found, node, slot->second.End};
}

void TParseMemo::RecordFailure(TParseRule Rule, std::int32_t Start) { FSlots[{Rule, Start}] = {true, -1, Start}; }

void TParseMemo::RecordSuccess(TParseRule Rule, std::int32_t Start, std::int32_t End, const TQDBExprNode* Node) {
  // A node passed up through several rules keeps one box, so taking it for one rule empties it for
  // the others.
  auto box = FBoxOfNode.find(Node);
  if (box == FBoxOfNode.end()) {
    FBoxes.push_back(nullptr);
    box = FBoxOfNode.emplace(Node, static_cast<std::int32_t>(FBoxes.size() - 1)).first;
  }
  FSlots[{Rule, Start}] = {false, box->second, End};
}

void TParseMemo::Discard(TQDBExprNode* Node) noexcept {
  if (Node == nullptr) return;
  auto box = FBoxOfNode.find(Node);
  if (box != FBoxOfNode.end() && FBoxes[box->second] == nullptr) {
    FBoxes[box->second] = Node;
    return;
  }
  // Children are released one by one so that a remembered node below goes back to its box instead
  // of dying with its parent.
  for (auto& child : Node->Children) Discard(child.release());
  delete Node;
}

void TParseMemo::Clear() {
  std::vector<TQDBExprNode*> kept;
  kept.swap(FBoxes);
  FBoxOfNode.clear();
  FSlots.clear();
  for (TQDBExprNode* node : kept) delete node;
}

}  // namespace qdb
