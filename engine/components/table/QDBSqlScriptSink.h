#pragma once
// Sinks of a table's SQL script.

#include <functional>
#include <string>
#include <string_view>

#include "platform/text/CodePage.h"

namespace qdb {

// Where the script's text goes: wide text keeps every character; single-byte text
// is in the engine code page, which a character outside it cannot enter.
class TQDBSqlScriptSink {
public:
  virtual ~TQDBSqlScriptSink() = default;
  virtual void Write(std::u16string_view Text) = 0;
  virtual bool KeepsEveryCharacter() const = 0;
};

class TQDBWideScriptSink : public TQDBSqlScriptSink {
public:
  void Write(std::u16string_view Text) override { FText += Text; }
  bool KeepsEveryCharacter() const override { return true; }
  std::u16string& Text() { return FText; }

private:
  std::u16string FText;
};

class TQDBAnsiScriptSink : public TQDBSqlScriptSink {
public:
  explicit TQDBAnsiScriptSink(std::function<void(const std::string&)> Put) : FPut(std::move(Put)) {}
  void Write(std::u16string_view Text) override { FPut(plat::WideToAnsi(Text)); }
  bool KeepsEveryCharacter() const override { return false; }

private:
  std::function<void(const std::string&)> FPut;
};

}  // namespace qdb
