#pragma once
// The platform's list of ANSI strings, as the engine passes names around (index column
// names, table lists, the lines of an SQL text). Lookups compare without regard to
// case, through the pinned collator, as the platform's string list does by default.
// Each string may carry an object pointer that the list neither owns nor frees.

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"

namespace plat {

// An index outside the list.
class EStringListError : public Exception {
public:
  using Exception::Exception;
};

class TStrings {
public:
  using TNotifyEvent = std::function<void(TStrings& Sender)>;

  virtual ~TStrings() = default;

  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& Strings(int Index) const;
  const std::string& operator[](int Index) const { return Strings(Index); }
  void* Objects(int Index) const;
  void SetObject(int Index, void* Object);

  int Add(std::string S);
  int AddObject(std::string S, void* Object);
  void Insert(int Index, std::string S);
  void Delete(int Index);
  void Clear();
  // The position of the first string equal to S without regard to case, or -1.
  int IndexOf(const std::string& S) const;
  // Takes Source's strings and objects in place of its own (one change notice).
  void Assign(const TStrings& Source);

  // Every string followed by a line break; setting it splits at CR, LF or CR LF.
  std::string Text() const;
  void SetText(std::string_view Value);

  // The strings joined by commas; a string holding a character up to a blank, a comma
  // or a double quote is enclosed in double quotes with its inner quotes doubled.
  // A list of one empty string is written as "" so that it reads back as itself.
  std::string DelimitedText() const;
  // Splits at commas and, outside quotes, at every character up to a blank; a quoted
  // part may hold anything, "" standing for one quote. A comma at the very end adds
  // an empty string. Bytes above 127 are ordinary characters, so UTF-8 passes whole.
  void SetDelimitedText(std::string_view Value);

  // Called after every change, but only once at the end of an update bracket.
  TNotifyEvent OnChange;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

private:
  struct TItem {
    std::string String;
    void* Object = nullptr;
  };

  void CheckIndex(int Index) const;
  void Changed();

  std::vector<TItem> FItems;
  int FUpdateCount = 0;
};

class TStringList : public TStrings {};

}  // namespace plat
