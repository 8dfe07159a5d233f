#pragma once
// TFlagRestore: sets a flag for a scope and gives it its old value back at the end, on
// every path.

namespace qdb {

class TFlagRestore {
public:
  TFlagRestore(bool& Flag, bool Value) : FFlag(Flag), FOld(Flag) { FFlag = Value; }
  TFlagRestore(const TFlagRestore&) = delete;
  TFlagRestore& operator=(const TFlagRestore&) = delete;
  ~TFlagRestore() { FFlag = FOld; }

private:
  bool& FFlag;
  bool FOld;
};

}  // namespace qdb
